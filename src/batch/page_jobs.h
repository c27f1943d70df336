#pragma once
// Page files waiting to be encoded, shared by the workers of a batch. Workers with no file left
// to start become helpers; a worker playing a file queues its pages here for them and plays on.
// So one long file at the end of a batch does not leave the other cores idle. While nobody
// helps, or when the queue holds two pages per helper, the player encodes the page itself: a
// copy encoded on another core costs more than encoding it where it is, unless that core would
// be idle. This also keeps memory to a few pages per worker.
// The copies of the pages go into buffers that are used again and again: a fresh megabyte per
// page would cost more in page faults than its encoding.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/bitmap.h"

namespace tapestra::batch {

class PageJobs {
 public:
  // The work on a page; the page's buffer goes back to the pool afterwards.
  using Job = std::function<void(const Bitmap& page)>;

  explicit PageJobs(std::size_t capacity) : capacity_(capacity) {}

  // A worker with no file left to start, from now on encoding queued pages.
  void addHelper() {
    std::lock_guard lock(m_);
    ++helpers_;
  }
  // A buffer for a page to queue, its place in the queue taken; nothing when no helper waits for
  // it (the caller then does the job itself, on the page it has).
  std::optional<Bitmap> reserve() {
    std::lock_guard lock(m_);
    if (queue_.size() + reserved_ >= std::min(capacity_, 2 * helpers_)) return std::nullopt;
    ++reserved_;
    if (pool_.empty()) return Bitmap();
    Bitmap b = std::move(pool_.back());
    pool_.pop_back();
    return b;
  }
  // Queues the job on the page copied into a reserved buffer.
  void queue(Job job, Bitmap page) {
    {
      std::lock_guard lock(m_);
      --reserved_;
      queue_.push_back({std::move(job), std::move(page)});
    }
    cv_.notify_one();
  }
  // Runs one queued job; false when there was none.
  bool runOne() {
    Task task;
    {
      std::lock_guard lock(m_);
      if (queue_.empty()) return false;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task.job(task.page);
    std::lock_guard lock(m_);
    if (pool_.size() < capacity_) pool_.push_back(std::move(task.page));
    return true;
  }
  // Waits a little for a job to be queued.
  void waitBriefly() {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !queue_.empty(); });
  }

 private:
  struct Task {
    Job job;
    Bitmap page;
  };
  std::size_t capacity_;
  std::size_t reserved_ = 0;
  std::size_t helpers_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Task> queue_;
  std::vector<Bitmap> pool_;
};

}  // namespace tapestra::batch
