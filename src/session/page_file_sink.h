#pragma once
// The page sink of a session: writes the pages of Play+Save as GIF files, atomically, through
// the page-file writer, in the background. A page that cannot be written is reported in page
// order, at the latest when settlePageFiles() returns, so before anything else the playback
// shows.

#include <functional>
#include <memory>
#include <string>

#include "render/page_sink.h"
#include "session/page_indexer.h"
#include "session/page_writer.h"

namespace tapestra::session {

class PageFileSink : public render::PageSink {
 public:
  // Told of each page that could not be written (path, why).
  using Failure = std::function<void(const std::string&, const std::string&)>;
  explicit PageFileSink(Failure onFailure) : onFailure_(std::move(onFailure)) {}

  void writePageFile(const Bitmap& page, const std::string& path) override;
  // With indexed page files on, the page is converted to colour indexes straight from the lazy
  // page, on the playback's thread, and only the indexes are handed to the writer: neither the
  // page's pixels nor a copy of them are ever written.
  void writeCanvasPageFile(render::PageCanvas& page, const std::string& path) override;
  void lastPageFileNext() override { lastPageNext_ = true; }
  void settlePageFiles() override;

  void setIndexedPageFiles(bool on) { indexedPageFiles_ = on; }
  // The workers that write the page files: 0 (the default) one per core (at most 4), 1 every page
  // on the playback's thread as it ends. Takes effect at the next page written after a settle.
  void setJobs(int jobs) { jobs_ = jobs; }
  int jobs() const { return jobs_; }

 private:
  // The writer, made for the jobs in force (the former one drained first).
  PageWriter& writer();

  Failure onFailure_;
  int jobs_ = 0;
  bool lastPageNext_ = false;  // the next page is the playback's last
  bool indexedPageFiles_ = false;
  PageIndexer indexer_;                 // converts the pages for their files
  std::unique_ptr<PageWriter> writer_;  // made at the first page, kept between playbacks
};

}  // namespace tapestra::session
