#pragma once
// The host of a session: what the window and the headless front ends implement. It is the
// engine's host plus the questions the commands ask, the slow-down wait in its one unit and
// the page-file writer, which writes the pages of Play+Save in the background.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "render/engine_host.h"
#include "render/page_canvas.h"
#include "session/page_indexer.h"
#include "session/page_writer.h"

namespace tapestra::session {

// The slow-down waits (V + 1) units after every byte: 0 plays a typical page in about a second.
inline constexpr std::chrono::nanoseconds kSlowDownUnit{200'000};

class Host : public render::EngineHost {
 public:
  // A confirmation box with Yes and No ("File exists. Overwrite ?"); true for Yes. The
  // activation runs after it, as after every box.
  bool ask(const std::string& question) {
    const bool yes = questionBox(question);
    activate();
    return yes;
  }

  // Busy waits (v + 1) units, calling whileSlowingDown() all the while.
  void slowDown(int v) final;
  // The wait per unit; tests make it 0.
  std::chrono::nanoseconds slowDownUnit = kSlowDownUnit;

  // Hands the page to the page-file writer, which writes it as a GIF file, atomically. A page
  // that cannot be written is reported (pageFileNotWritten, then a beep) in page order, at the
  // latest when settlePageFiles() returns, so before anything else the playback shows.
  // A host that shares its workers between playbacks (the batch) writes them its own way.
  void writePageFile(const Bitmap& page, const std::string& path) override;
  // With indexed page files on, the page is converted to colour indexes straight from the lazy
  // page, on the playback's thread, and only the indexes are handed to the writer: neither the
  // page's pixels nor a copy of them are ever written. For hosts that keep writePageFile as it
  // is here (a host writing page files its own way leaves it off).
  void writeCanvasPageFile(render::PageCanvas& page, const std::string& path) override;
  void setIndexedPageFiles(bool on) { indexedPageFiles_ = on; }
  void lastPageFileNext() final { lastPageNext_ = true; }
  void settlePageFiles() final;

  // The workers that write the page files: 0 (the default) one per core (at most 4), 1 every page
  // on the playback's thread as it ends. Takes effect at the next page written after a settle.
  void setPageJobs(int jobs) { pageJobs_ = jobs; }
  int pageJobs() const { return pageJobs_; }

 protected:
  // The question box itself; answered Yes unless a host asks someone.
  virtual bool questionBox(const std::string&) { return true; }
  // Called over and over while the slow-down waits: a window repaints what is due.
  virtual void whileSlowingDown() {}
  // A page file could not be written (the engine only beeps).
  virtual void pageFileNotWritten(const std::string& /*path*/, const std::string& /*why*/) {}

 private:
  // The writer, made for the jobs in force (the former one drained first).
  PageWriter& pageWriter();

  int pageJobs_ = 0;
  bool lastPageNext_ = false;  // the next page is the playback's last
  bool indexedPageFiles_ = false;
  PageIndexer pageIndexer_;                 // converts the pages for their files
  std::unique_ptr<PageWriter> pageWriter_;  // made at the first page, kept between playbacks
};

}  // namespace tapestra::session
