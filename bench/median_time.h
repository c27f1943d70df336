#pragma once
// The timing rule of the GIF benchmarks: one warm-up call, then the median of repeated runs.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace tapestra::bench {

// Median seconds of `fn` over enough repetitions to take about `budget` seconds: at least 5
// runs, at most `mostRuns`.
inline double medianSeconds(const std::function<void()>& fn, double budget, std::size_t mostRuns) {
  using clock = std::chrono::steady_clock;
  fn();  // warm-up
  std::vector<double> times;
  const auto start = clock::now();
  while (times.size() < 5 ||
         (std::chrono::duration<double>(clock::now() - start).count() < budget &&
          times.size() < mostRuns)) {
    const auto t0 = clock::now();
    fn();
    times.push_back(std::chrono::duration<double>(clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace tapestra::bench
