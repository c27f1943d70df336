#pragma once
// Page files waiting to be encoded, shared by the workers of a batch. A worker playing a file
// queues its pages here and plays on; every worker takes queued pages before it starts its next
// file, and a worker with no file left to start only encodes queued pages.
// A page is encoded fastest where it was converted: its colour indexes (or its pixels) are still
// in that core's cache, and the core's own buffer serves page after page, where a page handed to
// another core is read from a distant cache into a buffer that went round the pool (some ten per
// cent more work per page on 15 cores). So a page is queued only where that shortens the batch:
// the pages of a long file, which would end the batch alone if one worker did all of it, are
// queued from the start (a PNG page at the cost of a copy of its picture, still far less than
// its encoding); the pages of the other files only while a worker with no file left waits for
// them. When the queue is full the player encodes the page itself, which keeps memory to a few
// pages per worker.
// The buffers of the pages are used again and again: a fresh megabyte per page would cost more
// in page faults than its encoding.

#include <algorithm>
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

  // A buffer for a page to queue, its place in the queue taken; nothing when the queue is full,
  // or, for a page of a short file, when no helper waits for it (the caller then does the job
  // itself, on the page it has).
  std::optional<PageBuffer> reserve(bool longFile) {
    std::lock_guard lock(m_);
    const std::size_t room = longFile ? capacity_ : std::min(capacity_, 2 * helpers_);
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
    std::unique_lock lock(m_);
    if (queue_.empty()) return false;
    run(lock);
    return true;
  }
  // For a worker with no file left to start: encodes queued pages until each of the `workers`
  // has come here and the queue is empty. The last one to come wakes the others at once.
  void helpUntilDone(std::size_t workers) {
    std::unique_lock lock(m_);
    if (++helpers_ >= workers) cv_.notify_all();
    for (;;) {
      if (!queue_.empty()) {
        run(lock);
      } else if (helpers_ >= workers) {
        return;
      } else {
        cv_.wait(lock);
      }
    }
  }

 private:
  struct Task {
    Job job;
    PageBuffer page;
  };
  // Runs the first queued job outside the lock and gives its buffer back to the pool.
  void run(std::unique_lock<std::mutex>& lock) {
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task.job(task.page);
    lock.lock();
    if (pool_.size() < capacity_) pool_.push_back(std::move(task.page));
  }

  std::size_t capacity_;
  std::size_t reserved_ = 0;
  std::size_t helpers_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Task> queue_;
  std::vector<PageBuffer> pool_;
};

}  // namespace tapestra::batch
