#pragma once
// The host of a session: what the window and the headless front ends implement. It is the
// engine's host plus the questions the commands ask, the slow-down wait in its one unit and
// the page-file writer.

#include <chrono>
#include <string>

#include "render/engine_host.h"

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

  // Writes the page as a GIF file, atomically; on failure reports it and throws on.
  void writePageFile(const Bitmap& page, const std::string& path) override;

 protected:
  // The question box itself; answered Yes unless a host asks someone.
  virtual bool questionBox(const std::string&) { return true; }
  // Called over and over while the slow-down waits: a window repaints what is due.
  virtual void whileSlowingDown() {}
  // A page file could not be written (the engine only beeps).
  virtual void pageFileNotWritten(const std::string& /*path*/, const std::string& /*why*/) {}
};

}  // namespace tapestra::session
