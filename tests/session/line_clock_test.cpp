// The serial line's clock: when bytes arrive, in nanoseconds for the pacing, in hundredths for
// the frames and the Record dialog; the views must agree, or a frame would show a byte the
// window has not taken yet, or the dialog promise a shorter recording than is made.

#include "session/line_clock.h"

#include <gtest/gtest.h>

namespace tapestra::session {
namespace {

TEST(LineClock, ArrivalTimesAreTheLineRate) {
  struct Case {
    std::int64_t index;
    int baud;
    std::int64_t ns;
  };
  for (const Case& c :
       {Case{0, 300, 33'333'333}, Case{2, 300, 100'000'000}, Case{9, 9600, 10'416'666},
        Case{0, 115200, 86'805}, Case{11519, 115200, 1'000'000'000},
        // 10^12 bytes: no overflow on the way
        Case{999'999'999'999, 100'000, 100'000'000'000'000'000}})
    EXPECT_EQ(arrivalTime(c.index, c.baud).count(), c.ns) << c.index << " at " << c.baud;
}

TEST(LineClock, BytesArrivedByHundredths) {
  // Byte i arrives at (i + 1) x 10 / baud: at 2400 baud one every 1/240 s.
  EXPECT_EQ(bytesArrivedBy(0, 2400), 0);
  EXPECT_EQ(bytesArrivedBy(1, 2400), 2);  // 0.01 s: bytes 0 and 1 (at 0.0042 and 0.0083 s)
  EXPECT_EQ(bytesArrivedBy(100, 2400), 240);
  EXPECT_EQ(bytesArrivedBy(4, 300), 1);
  EXPECT_EQ(bytesArrivedBy(100, 115200), 11520);
}

TEST(LineClock, TheViewsAgree) {
  // cat --baud takes any rate, the recorders the usual ones.
  for (const int baud : {1, 7, 300, 2400, 14400, 33600, 115200, 1'000'003}) {
    for (std::int64_t n = 0; n < 3000; n += n < 40 ? 1 : 37) {
      const std::int64_t h = hundredthsToArrive(n, baud);
      EXPECT_GE(bytesArrivedBy(h, baud), n) << n << " bytes at " << baud;
      if (h > 0) {
        EXPECT_LT(bytesArrivedBy(h - 1, baud), n) << n << " bytes at " << baud;
      }
      EXPECT_LE(timeToArrive(n, baud), std::chrono::milliseconds(h * 10));
      EXPECT_GE(timeToArrive(n, baud) + std::chrono::milliseconds(10),
                std::chrono::milliseconds(h * 10));
      if (n > 0) {
        EXPECT_EQ(arrivalTime(n - 1, baud), timeToArrive(n, baud));
      }
    }
  }
  EXPECT_EQ(timeToArrive(0, 2400).count(), 0);
}

}  // namespace
}  // namespace tapestra::session
