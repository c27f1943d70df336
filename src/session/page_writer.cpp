#include "session/page_writer.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "gif/save_picture.h"
#include "platform/cpu_count.h"

namespace tapestra::session {

PageWriter::Commit PageWriter::gifPageFile(const Bitmap& page, const std::string& path) {
  // Page files go into a folder of their own: a link or a FIFO named like a page is not written
  // through.
  auto file = std::make_shared<gif::PendingGifFile>(page, path, AtomicFile::Links::Replace);
  return [file] { file->commit(); };
}

PageWriter::Commit PageWriter::indexedGifPageFile(gif::IndexedPicture& page,
                                                  const std::string& path) {
  auto file = std::make_shared<gif::PendingGifFile>(page, path, AtomicFile::Links::Replace);
  return [file] { file->commit(); };
}

int PageWriter::defaultJobs() {
  // Beyond four workers the playback thread is the bottleneck, and each worker holds some 4 MB.
  constexpr int kMostByDefault = 4;
  return std::clamp(usableCores(), 1, kMostByDefault);
}

PageWriter::PageWriter(int jobs, Report report, Job job)
    : jobs_(jobs < 1 ? defaultJobs() : jobs),
      // Enough that a worker finds the next page waiting when it finishes one, few enough that
      // the pages held cost a few megabytes.
      limit_(std::size_t(jobs_) + 2),
      report_(std::move(report)),
      job_(std::move(job)) {
  // The workers start when pages wait for them (see write()).
  workers_.reserve(std::size_t(jobs_));
}

PageWriter::~PageWriter() {
  {
    std::unique_lock lock(mutex_);
    // Pages that no worker was started for are done here.
    helpWithTasks(lock);
    stopping_ = true;
  }
  taskReady_.notify_all();
  workers_.clear();  // joins, once the queue is empty
}

std::optional<std::string> PageWriter::runGuarded(const std::function<void()>& f) {
  try {
    f();
    return std::nullopt;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void PageWriter::waitForRoom() {
  std::unique_lock lock(mutex_);
  turnTaken_.wait(lock, [this] { return held_ < limit_; });
  ++held_;
}

void PageWriter::write(const Bitmap& page, const std::string& path) {
  if (jobs_ == 1) {
    Commit commit;
    auto why = runGuarded([&] { commit = job_(page, path); });
    if (!why && commit) why = runGuarded(commit);
    if (why) report_(path, *why);
    return;
  }
  reportFailures();
  waitForRoom();
  Task task;
  task.path = path;
  {
    std::lock_guard lock(mutex_);
    if (!pool_.empty()) {
      task.page = std::move(pool_.back());
      pool_.pop_back();
    }
  }
  // Copying into a buffer of the same size reuses its storage.
  task.page = page;
  queue(std::move(task));
}

void PageWriter::writeIndexed(const Convert& convert, const std::string& path, bool last) {
  if (jobs_ == 1) {
    Commit commit;
    auto why = runGuarded([&] {
      convert(single_);
      commit = indexedGifPageFile(single_, path);
    });
    if (!why && commit) why = runGuarded(commit);
    if (why) report_(path, *why);
    return;
  }
  reportFailures();
  if (last) {
    // The pages still waiting go first on this thread, their buffers then serve this one.
    std::unique_lock lock(mutex_);
    helpWithTasks(lock);
  }
  waitForRoom();
  Task task;
  task.path = path;
  task.isIndexed = true;
  {
    std::lock_guard lock(mutex_);
    if (!indexedPool_.empty()) {
      task.indexed = std::move(indexedPool_.back());
      indexedPool_.pop_back();
    }
  }
  task.notConverted = runGuarded([&] { convert(task.indexed); });
  queue(std::move(task), !last);
}

void PageWriter::queue(Task task, bool mayStartWorker) {
  bool another = false;
  {
    std::lock_guard lock(mutex_);
    task.number = nextNumber_++;
    tasks_.push_back(std::move(task));
    // A page that finds another still waiting asks for one more worker, up to the jobs: a file
    // of one page is written by drain() on this thread, with no thread started at all.
    another = mayStartWorker && tasks_.size() >= 2 && workers_.size() < std::size_t(jobs_);
  }
  if (another) workers_.emplace_back([this] { work(); });
  taskReady_.notify_one();
}

void PageWriter::writeLast(const Bitmap& page, const std::string& path) {
  if (jobs_ == 1) {
    write(page, path);
    return;
  }
  reportFailures();
  std::unique_lock lock(mutex_);
  if (workers_.size() >= std::size_t(jobs_)) {
    // Every job has its worker: the page is handed over as any other.
    lock.unlock();
    write(page, path);
    return;
  }
  helpWithTasks(lock);
  const std::uint64_t number = nextNumber_++;
  ++held_;
  runPage(
      lock, number, [&] { return job_(page, path); }, path, [] {});
}

void PageWriter::drain() {
  if (jobs_ > 1) {
    std::unique_lock lock(mutex_);
    // Nothing is left to hand over: this thread does the pages still waiting as a worker would.
    helpWithTasks(lock);
    turnTaken_.wait(lock, [this] { return held_ == 0; });
  }
  reportFailures();
}

void PageWriter::reportFailures() {
  for (;;) {
    Failure f;
    {
      std::lock_guard lock(mutex_);
      if (failed_.empty()) return;
      f = std::move(failed_.front());
      failed_.pop_front();
    }
    report_(f.path, f.why);
  }
}

void PageWriter::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    taskReady_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    runTask(lock);
  }
}

void PageWriter::helpWithTasks(std::unique_lock<std::mutex>& lock) {
  // While every job has a worker, this thread would be one too many.
  while (!tasks_.empty() && workers_.size() < std::size_t(jobs_)) runTask(lock);
}

void PageWriter::runTask(std::unique_lock<std::mutex>& lock) {
  Task task = std::move(tasks_.front());
  tasks_.pop_front();
  if (task.isIndexed) {
    runPage(
        lock, task.number,
        [&]() -> Commit {
          if (task.notConverted) throw std::runtime_error(*task.notConverted);
          return indexedGifPageFile(task.indexed, task.path);
        },
        task.path, [&] { indexedPool_.push_back(std::move(task.indexed)); });
  } else {
    runPage(
        lock, task.number, [&] { return job_(task.page, task.path); }, task.path,
        [&] { pool_.push_back(std::move(task.page)); });
  }
}

void PageWriter::runPage(std::unique_lock<std::mutex>& lock, std::uint64_t number,
                         const std::function<Commit()>& encode, std::string path,
                         const std::function<void()>& spend) {
  lock.unlock();
  Commit commit;
  auto why = runGuarded([&] { commit = encode(); });
  lock.lock();
  // The page is no longer needed: its buffer serves the next one while this waits its turn.
  spend();
  turnTaken_.wait(lock, [&] { return nextCommit_ == number; });
  lock.unlock();
  if (!why && commit) why = runGuarded(commit);
  commit = nullptr;  // closes what the job left open before the next page's turn
  lock.lock();
  if (why) failed_.push_back({std::move(path), std::move(*why)});
  ++nextCommit_;
  --held_;
  turnTaken_.notify_all();
}

}  // namespace tapestra::session
