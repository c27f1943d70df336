/*
 * Hands pages to a single writer made on first use, as colour indexes or as bitmaps, and uses up
 * the last-page mark with the page it is read for.
 */
#include "session/page_file_sink.h"

#include <utility>

#include "render/page_canvas.h"

namespace tapestra::session {

PageWriter& PageFileSink::writer() {
  const int jobs = jobs_ < 1 ? PageWriter::defaultJobs() : jobs_;
  if (!writer_ || writer_->jobs() != jobs) {
    // Destroying a writer finishes its pages but drops their failure reports, so drain() has to
    // deliver them first.
    if (writer_) writer_->drain();
    writer_ = std::make_unique<PageWriter>(jobs, onFailure_);
  }
  return *writer_;
}

void PageFileSink::writeCanvasPageFile(render::PageCanvas& page, const std::string& path) {
  if (!indexedPageFiles_ || !page.isDevice()) {
    PageSink::writeCanvasPageFile(page, path);
    return;
  }
  const bool last = std::exchange(lastPageNext_, false);
  writer().writeIndexed([&](gif::IndexedPicture& out) { indexer_.index(page, out); }, path, last);
}

void PageFileSink::writePageFile(const Bitmap& page, const std::string& path) {
  writer();
  if (std::exchange(lastPageNext_, false)) {
    writer_->writeLast(page, path);
  } else {
    writer_->write(page, path);
  }
}

void PageFileSink::settlePageFiles() {
  // A mark set with no page after it must not pass to the next playback.
  lastPageNext_ = false;
  if (writer_) writer_->drain();
}

}  // namespace tapestra::session
