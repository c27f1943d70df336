#pragma once
// The host of a session: what the window and the headless front ends implement. It is the
// engine's host (its window-facing hooks) plus the questions the commands ask and the
// slow-down wait in its one unit; its page sink writes the pages of Play+Save in the background.

#include <chrono>
#include <string>

#include "render/engine_host.h"
#include "session/page_file_sink.h"

namespace tapestra::session {

// The slow-down waits (V + 1) units after every byte: 0 plays a typical page in about a second.
inline constexpr std::chrono::nanoseconds kSlowDownUnit{200'000};

class Host : public render::EngineHost {
 public:
  Host();
  // The page sink reports to this host.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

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

  // The page files of Play+Save, written as GIF files, atomically. A page that cannot be
  // written is reported (pageFileNotWritten, then a beep) in page order. A host that shares its
  // workers between playbacks (the batch) brings a sink of its own.
  render::PageSink& pageSink() override { return pageFiles_; }
  // Pages converted to colour indexes on the playback's thread (PageFileSink); for hosts that
  // keep this sink.
  void setIndexedPageFiles(bool on) { pageFiles_.setIndexedPageFiles(on); }
  // The workers that write the page files: 0 (the default) one per core (at most 4), 1 every page
  // on the playback's thread as it ends. Takes effect at the next page written after a settle.
  void setPageJobs(int jobs) { pageFiles_.setJobs(jobs); }
  int pageJobs() const { return pageFiles_.jobs(); }

 protected:
  // The question box itself; answered Yes unless a host asks someone.
  virtual bool questionBox(const std::string&) { return true; }
  // Called over and over while the slow-down waits: a window repaints what is due.
  virtual void whileSlowingDown() {}
  // A page file could not be written (the engine only beeps).
  virtual void pageFileNotWritten(const std::string& /*path*/, const std::string& /*why*/) {}

 private:
  PageFileSink pageFiles_;
};

}  // namespace tapestra::session
