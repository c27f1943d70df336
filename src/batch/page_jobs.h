#pragma once
// Page files waiting to be encoded, shared by the workers of a batch. A worker playing a file
// queues its pages here and plays on; workers with no file to start encode them. So one long
// file at the end of a batch does not leave the other cores idle. The queue is bounded: when it
// is full, the player encodes the page itself, which keeps memory to a few pages per worker.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tapestra::batch {

class PageJobs {
 public:
  explicit PageJobs(std::size_t capacity) : capacity_(capacity) {}

  // Queues the job; false when the queue is full (the caller then runs it itself).
  bool offer(std::function<void()> job) {
    std::lock_guard lock(m_);
    if (queue_.size() >= capacity_) return false;
    queue_.push_back(std::move(job));
    cv_.notify_one();
    return true;
  }
  // Runs one queued job; false when there was none.
  bool runOne() {
    std::function<void()> job;
    {
      std::lock_guard lock(m_);
      if (queue_.empty()) return false;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
    return true;
  }
  // Waits a little for a job to be queued.
  void waitBriefly() {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !queue_.empty(); });
  }

 private:
  std::size_t capacity_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace tapestra::batch
