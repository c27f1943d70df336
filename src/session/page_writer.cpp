#include "session/page_writer.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "gif/save_picture.h"

namespace tapestra::session {

PageWriter::Commit PageWriter::gifPageFile(const Bitmap& page, const std::string& path) {
  auto file = std::make_shared<gif::PendingGifFile>(page, path);
  return [file] { file->commit(); };
}

int PageWriter::defaultJobs() {
  // The cores this process may run on (taskset, cgroups), not all the machine has. Beyond four
  // workers the playback thread is the bottleneck, and each worker holds some 4 MB.
  constexpr int kMostByDefault = 4;
  cpu_set_t cpus;
  const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0
                        ? CPU_COUNT(&cpus)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMostByDefault);
}

PageWriter::PageWriter(int jobs, Report report, Job job)
    : jobs_(jobs < 1 ? defaultJobs() : jobs),
      // Enough that a worker finds the next page waiting when it finishes one, few enough that
      // the pages held cost a few megabytes.
      limit_(std::size_t(jobs_) + 2),
      report_(std::move(report)),
      job_(std::move(job)) {
  if (jobs_ == 1) return;
  workers_.reserve(std::size_t(jobs_));
  for (int i = 0; i < jobs_; ++i) workers_.emplace_back([this] { work(); });
}

PageWriter::~PageWriter() {
  {
    std::lock_guard lock(mutex_);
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

void PageWriter::write(const Bitmap& page, const std::string& path) {
  if (workers_.empty()) {
    Commit commit;
    auto why = runGuarded([&] { commit = job_(page, path); });
    if (!why && commit) why = runGuarded(commit);
    if (why) report_(path, *why);
    return;
  }
  reportFailures();
  Bitmap buffer;
  {
    std::unique_lock lock(mutex_);
    turnTaken_.wait(lock, [this] { return held_ < limit_; });
    ++held_;
    if (!pool_.empty()) {
      buffer = std::move(pool_.back());
      pool_.pop_back();
    }
  }
  // Copying into a buffer of the same size reuses its storage.
  buffer = page;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back({nextNumber_++, std::move(buffer), path});
  }
  taskReady_.notify_one();
}

void PageWriter::drain() {
  if (!workers_.empty()) {
    std::unique_lock lock(mutex_);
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
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      taskReady_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    Commit commit;
    auto why = runGuarded([&] { commit = job_(task.page, task.path); });
    {
      std::unique_lock lock(mutex_);
      // The page is no longer needed: its buffer serves the next one while this waits its turn.
      pool_.push_back(std::move(task.page));
      turnTaken_.wait(lock, [&] { return nextCommit_ == task.number; });
    }
    if (!why && commit) why = runGuarded(commit);
    commit = nullptr;  // closes what the job left open before the next page's turn
    {
      std::lock_guard lock(mutex_);
      if (why) failed_.push_back({std::move(task.path), std::move(*why)});
      ++nextCommit_;
      --held_;
    }
    turnTaken_.notify_all();
  }
}

}  // namespace tapestra::session
