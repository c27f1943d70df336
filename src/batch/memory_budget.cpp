/*
 * Sizes the number of workers by memory: the budget divided by what one worker holds, kept between
 * one and the number wanted.
 */
#include "batch/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace tapestra::batch {

std::int64_t memoryBudget() {
  std::int64_t available = -1;
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kb = 0;
  while (meminfo >> key >> kb) {
    if (key == "MemAvailable:") {
      available = kb * 1024;
      break;
    }
    // Drops the unit left on the line, so the next read starts at a key.
    meminfo.ignore(256, '\n');
  }
  if (available < 0)
    available = std::int64_t(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
  return std::max<std::int64_t>(available / 2, 256LL << 20);
}

std::int64_t workerBytes(Size cell) {
  // 8 x 16 cells make 640 x 400 x 4 = 1,024,000 bytes a picture; the 64-bit factors keep large
  // cells from overflowing int.
  const std::int64_t picture =
      std::int64_t(std::max(cell.width, 1)) * 80 * std::int64_t(std::max(cell.height, 1)) * 25 * 4;
  return 4 * picture + (8LL << 20);
}

unsigned workersWithin(std::int64_t budget, std::int64_t perWorker, unsigned wanted) {
  if (perWorker <= 0) return std::max(1u, wanted);
  const std::int64_t fit = budget / perWorker;
  return unsigned(std::clamp<std::int64_t>(fit, 1, std::max(1u, wanted)));
}

}  // namespace tapestra::batch
