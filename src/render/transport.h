#pragma once
// Pause, step and seek for a running playback: what the window's Space, Right, Down, Page Down
// and position slider ask for. A front end gives its commands here; the engine it is attached to
// (Engine::setTransport) carries them out between two bytes of the file:
// - pause: drawing and waiting stop before the next byte; the mode label says " Mode: PAUSE "
//   and CHR and ESC show the bytes and sequences taken so far. While paused the engine calls the
//   pump over and over (a window processes its events there; without a pump it sleeps a
//   millisecond each time) until a command or a stop (Engine::requestStop) ends the pause.
// - resume: the playback goes on as before.
// - step, line end, next page: the playback goes on, at its slow-down and drawing as it goes,
//   for exactly one more byte, up to the next line end (just after an LF, or after the byte
//   drawn into a row's last column) or up to the first byte drawn on the next page; then it
//   pauses again.
// - seek: the playback goes on without delay, without page files, boxes (the activation that
//   follows a box still runs) or repaints up to the given byte, then pauses there, its page,
//   view and state those of a playback stopped at that byte. A byte before the current one plays
//   the file again from its start in the same way, from the page, view and state the playback
//   started with. Past the end of the file it stops at the end, before the statistics.
// Pause and resume (and the toggle) act at once, also while another command runs; step, line
// end, next page and seek run one after the other, each from where the one before paused. A
// seek given while another seek waits replaces it (a dragged slider asks for many).
//
// Threads: commands and the readers may be called from any thread, the playback's own included
// (from the pump or a host call). Commands are queued under a lock; the engine takes the lock
// only when an atomic flag says that some wait, so a playback pays one load per byte. The pump
// is called on the playback's thread. Commands given outside a playback are dropped when the
// next one starts.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace tapestra::render {

inline constexpr const char* kModePause = " Mode: PAUSE ";

class Transport {
 public:
  // --- commands ------------------------------------------------------------------------------
  void pause() { give({Kind::Pause}); }
  void resume() { give({Kind::Resume}); }
  // Pauses a playback that plays, resumes one that is paused.
  void togglePause() { give({Kind::Toggle}); }
  void step() { give({Kind::Step}); }
  void toLineEnd() { give({Kind::LineEnd}); }
  void toNextPage() { give({Kind::NextPage}); }
  // `position` is a number of bytes of the art: the playback pauses with that many taken (a
  // negative one counts as 0).
  void seek(std::int64_t position) { give({Kind::Seek, position}); }

  // --- what a front end reads ----------------------------------------------------------------
  // Whether a playback runs (with this transport attached).
  bool active() const { return length_.load(std::memory_order_acquire) >= 0; }
  // Whether the running playback is paused, or runs a command that ends paused.
  bool paused() const { return paused_.load(std::memory_order_acquire); }
  // Bytes of the art taken so far (the position of the slider); as the last playback left it
  // when none runs.
  std::int64_t position() const { return position_.load(std::memory_order_relaxed); }
  // Bytes of the art of the running playback (the file's, or up to its metadata record); -1
  // when none runs.
  std::int64_t length() const { return length_.load(std::memory_order_acquire); }

  // The wait while paused, called on the playback's thread; set it outside a playback.
  void setPump(std::function<void()> pump) { pump_ = std::move(pump); }

 private:
  friend class Engine;
  enum class Kind : std::uint8_t { Pause, Resume, Toggle, Step, LineEnd, NextPage, Seek };
  struct Command {
    Kind kind;
    std::int64_t position = 0;
  };
  // At most this many commands wait; more are dropped (a key held down cannot fill memory).
  static constexpr std::size_t kMaxWaiting = 1024;

  static bool actsAtOnce(Kind k);
  void give(Command c);
  // The flags from the queue; under the lock.
  void publish();

  // The engine's side. Whether any command waits, or one that acts at once (pause, resume,
  // toggle); the next command, if one waits, with `onlyAtOnce` the next of those.
  bool waiting(bool onlyAtOnce) const {
    return (onlyAtOnce ? waitingAtOnce_ : waiting_).load(std::memory_order_acquire);
  }
  std::optional<Command> take(bool onlyAtOnce);
  void start(std::int64_t length);
  void setLength(std::int64_t length) { length_.store(length, std::memory_order_release); }
  void finish();
  void wait();

  std::mutex mutex_;
  std::deque<Command> queue_;
  std::atomic<bool> waiting_{false};
  std::atomic<bool> waitingAtOnce_{false};
  std::atomic<bool> paused_{false};
  std::atomic<std::int64_t> position_{0};
  std::atomic<std::int64_t> length_{-1};
  std::function<void()> pump_;
};

}  // namespace tapestra::render
