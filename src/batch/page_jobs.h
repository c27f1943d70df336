#pragma once
// Page files waiting to be encoded, shared by the workers of a batch. A worker playing a file
// queues its pages here and plays on; every worker takes queued pages before it starts its next
// file, and a worker with no file left to start only encodes queued pages. So the pages of the
// long files, which decide when the batch ends, are spread over every core from the start.
// A GIF page goes into the queue as colour indexes, converted from the lazy page on the
// player's thread: queueing it costs no copy, so it is queued whenever the queue has room. A
// page queued as pixels (PNG) costs a copy of the picture, more than its encoding where it is
// unless another core would be idle: it is queued only while a worker with no file left waits
// for it. When the queue is full the player encodes the page itself, which keeps memory to a few
// pages per worker.
// The buffers of the pages are used again and again: a fresh megabyte per page would cost more
// in page faults than its encoding.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "gif/indexed_picture.h"
#include "platform/bitmap.h"

namespace tapestra::batch {

// The storage of a queued page: its pixels or its colour indexes, whichever the job reads.
struct PageBuffer {
  Bitmap pixels;
  gif::IndexedPicture indexes;
};

class PageJobs {
 public:
  // The work on a page; the page's buffer goes back to the pool afterwards.
  using Job = std::function<void(PageBuffer& page)>;

  explicit PageJobs(std::size_t capacity) : capacity_(capacity) {}

  // A worker with no file left to start, from now on encoding queued pages.
  void addHelper() {
    std::lock_guard lock(m_);
    ++helpers_;
  }
  // A buffer for a page to queue, its place in the queue taken; nothing when the queue is full,
  // or, for a page that costs a copy, when no helper waits for it (the caller then does the job
  // itself, on the page it has).
  std::optional<PageBuffer> reserve(bool copies) {
    std::lock_guard lock(m_);
    const std::size_t room = copies ? std::min(capacity_, 2 * helpers_) : capacity_;
    if (queue_.size() + reserved_ >= room) return std::nullopt;
    ++reserved_;
    if (pool_.empty()) return PageBuffer();
    PageBuffer b = std::move(pool_.back());
    pool_.pop_back();
    return b;
  }
  // Queues the job on the page put into a reserved buffer.
  void queue(Job job, PageBuffer page) {
    {
      std::lock_guard lock(m_);
      --reserved_;
      queue_.push_back({std::move(job), std::move(page)});
    }
    cv_.notify_one();
  }
  // Gives a reserved buffer back unused.
  void unreserve(PageBuffer page) {
    std::lock_guard lock(m_);
    --reserved_;
    if (pool_.size() < capacity_) pool_.push_back(std::move(page));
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
    PageBuffer page;
  };
  std::size_t capacity_;
  std::size_t reserved_ = 0;
  std::size_t helpers_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Task> queue_;
  std::vector<PageBuffer> pool_;
};

}  // namespace tapestra::batch
