#pragma once
// A recording in real time, as the window makes it: every byte is taken when it would arrive
// over the line (byte i at (i + 1) x 10 / baud seconds after the first is read), so the display
// shows each frame when the animation will show it. The frames and the file are the recorder's,
// the same as `tapestra-cli record` writes for the same options. A stop asked of the engine ends
// the waiting at once; the animation then ends with the display at the stop, held.
//
// The pacing reads a clock that is handed in: the steady clock in the window; tests hand in one
// whose time moves only by what is slept, so a recording runs at once and as in real time. A
// wait that comes too late (a message box was open, a repaint was slow) takes up from where it
// is instead of rushing through the bytes it missed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "render/byte_reader.h"
#include "render/engine.h"
#include "session/line_clock.h"
#include "session/record_options.h"
#include "session/recorder.h"

namespace tapestra::session {

class Session;

class PacingClock {
 public:
  virtual ~PacingClock() = default;
  // The time since some fixed start.
  virtual std::chrono::nanoseconds now() = 0;
  virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
};

// The system's steady clock; sleeps really sleep.
class SteadyPacingClock : public PacingClock {
 public:
  std::chrono::nanoseconds now() override;
  void sleepFor(std::chrono::nanoseconds duration) override;
};

class BytePacer : public render::ByteObserver {
 public:
  // The longest a wait may come late before the pacing takes up from the present.
  static constexpr std::chrono::milliseconds kMaxLag{250};
  // The longest single sleep: whileWaiting() runs at least this often during a long wait.
  static constexpr std::chrono::milliseconds kMaxSleep{5};

  BytePacer(const render::Engine& engine, int baud, PacingClock& clock)
      : engine_(engine), baud_(baud), clock_(clock) {}

  // Waits until byte `index` arrives, calling whileWaiting over and over; at once when the
  // engine was asked to stop.
  void beforeByte(std::int64_t index) override;

  // Runs while a byte is waited for (the window repaints what is due and handles Esc).
  std::function<void()> whileWaiting;
  // How far the pacing was moved on after coming late, in all.
  std::chrono::nanoseconds skipped() const { return skipped_; }

 private:
  const render::Engine& engine_;
  int baud_;
  PacingClock& clock_;
  bool started_ = false;
  std::chrono::nanoseconds start_{0};
  std::chrono::nanoseconds skipped_{0};
};

// Records the session's chosen file into `path` as recordFile() does, paced in real time by
// `clock`; `whileWaiting` runs during the waits. Raises as recordFile() does.
RecordProgress recordInRealTime(Session& session, const std::string& path,
                                const RecordOptions& options, PacingClock& clock,
                                std::function<void()> whileWaiting = {});

}  // namespace tapestra::session
