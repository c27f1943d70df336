#pragma once
// Writes the pages of a playback while the playback goes on. A page handed over is copied into a
// buffer of a small pool and returned at once; workers convert, encode and write it; the files
// are put in place in page order, and the failures are reported in page order too, on the
// thread that hands the pages over (inside write() and drain(), never from a worker). At most a
// few pages per worker are held at a time, so memory stays bounded however long the file is:
// write() waits when they are all in use.
//
// With one job nothing runs in the background: write() does the whole page and reports it
// before returning, as a single thread would. With more, the workers start only as pages wait
// for them, and drain() does the pages still waiting on its own thread: a playback of one page
// starts no thread. The batch and the recorder use the same writer
// with jobs of their own.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gif/indexed_picture.h"
#include "platform/bitmap.h"

namespace tapestra::session {

class PageWriter {
 public:
  // What is left of a page once a worker has done its part: run in page order, it puts the
  // result in place. It must not refer to the page, whose buffer is reused.
  using Commit = std::function<void()>;
  // The work of one page, any number of them at a time on the workers; returns the part that
  // runs in page order (or nothing). Either part throws to fail the page.
  using Job = std::function<Commit(const Bitmap& page, const std::string& path)>;
  // A failed page, with the reason (the exception's text).
  using Report = std::function<void(const std::string& path, const std::string& why)>;

  // The page files' job: the page as a GIF at `path`, written to a temporary file by the worker
  // and renamed into place in page order (gif::savePictureAsGif in its two halves).
  static Commit gifPageFile(const Bitmap& page, const std::string& path);
  // The same for a page converted beforehand.
  static Commit indexedGifPageFile(gif::IndexedPicture& page, const std::string& path);
  // The number of jobs when none is asked for: one per core this process may use, at most 4.
  static int defaultJobs();

  // `jobs` workers (below 1: defaultJobs()).
  PageWriter(int jobs, Report report, Job job = gifPageFile);
  // Finishes every page handed over, reporting nothing more (call drain() first for reports).
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  int jobs() const { return jobs_; }
  // Hands the page over; first reports the pages that failed meanwhile. Waits while the pages
  // held are at their limit.
  void write(const Bitmap& page, const std::string& path);
  // The same for a page the caller keeps unchanged until drain() returns (the last of a
  // playback): it is done on this thread, without a copy, once the pages waiting are done.
  void writeLast(const Bitmap& page, const std::string& path);
  // Hands over a page as `convert` gives it, converted to colour indexes on this thread (so the
  // caller needs no copy of its pixels); the workers write it as a GIF page file, whatever the
  // job. A conversion that throws fails the page, reported in its turn as any failure. The last
  // page of a playback (drain() comes next, and does it on this thread) starts no worker.
  using Convert = std::function<void(gif::IndexedPicture&)>;
  void writeIndexed(const Convert& convert, const std::string& path, bool last = false);
  // Waits until every page handed over is in place, then reports the failures not yet reported.
  void drain();

 private:
  struct Task {
    std::uint64_t number = 0;
    Bitmap page;
    std::string path;
    // A page handed over converted (writeIndexed), and why its conversion failed, if it did.
    bool isIndexed = false;
    gif::IndexedPicture indexed;
    std::optional<std::string> notConverted;
  };
  struct Failure {
    std::string path, why;
  };

  void work();
  // Takes the first page waiting and does it; called, and returns, with the lock held.
  void runTask(std::unique_lock<std::mutex>& lock);
  // Does the pages waiting on this thread, as long as the workers leave a job free.
  void helpWithTasks(std::unique_lock<std::mutex>& lock);
  // Does page `number`: runs `encode`, then `spend` (with the lock held: gives the page's
  // buffer back to its pool), waits its turn and puts it in place. Called, and returns, with
  // the lock held.
  void runPage(std::unique_lock<std::mutex>& lock, std::uint64_t number,
               const std::function<Commit()>& encode, std::string path,
               const std::function<void()>& spend);
  // Waits until fewer pages than the limit are held, and counts one more.
  void waitForRoom();
  // Numbers the task, queues it and starts a worker when pages wait.
  void queue(Task task, bool mayStartWorker = true);
  void reportFailures();
  static std::optional<std::string> runGuarded(const std::function<void()>& f);

  const int jobs_;
  const std::size_t limit_;  // pages held at a time: queued, being encoded or waiting their turn
  Report report_;
  Job job_;

  std::mutex mutex_;
  std::condition_variable taskReady_;  // workers wait for a task
  std::condition_variable turnTaken_;  // a page was put in place: the next may go, space is free
  std::deque<Task> tasks_;
  std::vector<Bitmap> pool_;  // buffers of finished tasks, reused for the next pages
  std::vector<gif::IndexedPicture> indexedPool_;  // the same for converted pages
  gif::IndexedPicture single_;                    // the converted page of a single job
  std::deque<Failure> failed_;                    // in page order, not yet reported
  std::uint64_t nextNumber_ = 0;                  // of the next page handed over
  std::uint64_t nextCommit_ = 0;                  // of the page whose turn it is to be put in place
  std::size_t held_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace tapestra::session
