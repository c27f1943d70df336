#pragma once
// Runs jobs 0..count-1 on `workers` threads, each job on one thread, in the order given: a
// thread takes the next job when it finishes one. After `stop` is set no job is started.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace tapestra::batch {

inline void runInParallel(std::size_t count, unsigned workers, const std::atomic<bool>& stop,
                          const std::function<void(unsigned worker, std::size_t job)>& run) {
  std::atomic<std::size_t> next{0};
  auto loop = [&](unsigned worker) {
    for (;;) {
      if (stop.load()) return;
      const std::size_t job = next.fetch_add(1);
      if (job >= count) return;
      run(worker, job);
    }
  };
  workers = unsigned(std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(count, 1)));
  std::vector<std::jthread> threads;
  for (unsigned w = 1; w < workers; ++w) threads.emplace_back(loop, w);
  loop(0);
}

}  // namespace tapestra::batch
