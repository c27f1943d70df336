/*
 * Waits out the slow-down and passes finished pages to one PageWriter, made on first use and kept
 * until the job count changes. The last-page mark is used up by the next page handed over here, or
 * dropped when the files are settled.
 */
#include "session/session_host.h"

#include <utility>

namespace tapestra::session {

void Host::slowDown(int v) {
  using clock = std::chrono::steady_clock;
  // With the default unit, v = 0 waits 200 microseconds and v = 4 one millisecond; widening v
  // first keeps the + 1 from overflowing.
  const auto until = clock::now() + slowDownUnit * (static_cast<long long>(v) + 1);
  do {
    whileSlowingDown();
  } while (clock::now() < until);
}

PageWriter& Host::pageWriter() {
  const int jobs = pageJobs_ < 1 ? PageWriter::defaultJobs() : pageJobs_;
  if (!pageWriter_ || pageWriter_->jobs() != jobs) {
    // Pages still queued are finished before their writer is replaced.
    if (pageWriter_) pageWriter_->drain();
    // The engine's beep for a failed page comes from here, since the failure is known later.
    pageWriter_ =
        std::make_unique<PageWriter>(jobs, [this](const std::string& p, const std::string& why) {
          pageFileNotWritten(p, why);
          beep();
        });
  }
  return *pageWriter_;
}

void Host::writeCanvasPageFile(render::PageCanvas& page, const std::string& path) {
  if (!indexedPageFiles_ || !page.isDevice()) {
    EngineHost::writeCanvasPageFile(page, path);
    return;
  }
  const bool last = std::exchange(lastPageNext_, false);
  pageWriter().writeIndexed([&](gif::IndexedPicture& out) { pageIndexer_.index(page, out); }, path,
                            last);
}

void Host::writePageFile(const Bitmap& page, const std::string& path) {
  pageWriter();
  if (std::exchange(lastPageNext_, false)) {
    pageWriter_->writeLast(page, path);
  } else {
    pageWriter_->write(page, path);
  }
}

void Host::settlePageFiles() {
  lastPageNext_ = false;
  if (pageWriter_) pageWriter_->drain();
}

}  // namespace tapestra::session
