/*
 * Converts between byte counts and times on the line in integer arithmetic alone.
 */
#include "session/line_clock.h"

#include <algorithm>

namespace tapestra::session {

std::chrono::nanoseconds timeToArrive(std::int64_t bytes, int baud) {
  const std::int64_t bits = std::max<std::int64_t>(bytes, 0) * 10;
  const std::int64_t b = std::max(baud, 1);
  // Whole seconds and the remainder are scaled apart to keep the products small: 3 bytes at 9600
  // baud are 30 bits, giving 0 s plus 3,125,000 ns.
  return std::chrono::nanoseconds(bits / b * 1'000'000'000 + bits % b * 1'000'000'000 / b);
}

std::chrono::nanoseconds arrivalTime(std::int64_t index, int baud) {
  return timeToArrive(std::max<std::int64_t>(index, 0) + 1, baud);
}

std::int64_t hundredthsToArrive(std::int64_t bytes, int baud) {
  const std::int64_t b = std::max(baud, 1);
  // Adding b - 1 rounds up: 1 byte at 300 baud gives 1299 / 300 = 4.
  return (std::max<std::int64_t>(bytes, 0) * 1000 + b - 1) / b;
}

std::int64_t bytesArrivedBy(std::int64_t hundredths, int baud) {
  return hundredths * baud / 1000;
}

}  // namespace tapestra::session
