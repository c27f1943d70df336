/*
 * Commands pass through one locked queue, and each change to it refreshes both flags before the
 * lock is released. Taking can skip ahead to a command that acts at once, leaving earlier ones
 * queued in order. A playback is bracketed by start() and finish().
 */
#include "render/transport.h"

#include <chrono>
#include <thread>

namespace tapestra::render {

void Transport::give(Command c) {
  std::lock_guard lock(mutex_);
  // Only the newest entry is replaced: Seek 10, Step, Seek 20 stays three commands.
  if (c.kind == Kind::Seek && !queue_.empty() && queue_.back().kind == Kind::Seek) {
    queue_.back() = c;
  } else if (queue_.size() < kMaxWaiting) {
    queue_.push_back(c);
  }
  publish();
}

bool Transport::actsAtOnce(Kind k) {
  return k == Kind::Pause || k == Kind::Resume || k == Kind::Toggle;
}

void Transport::publish() {
  bool atOnce = false;
  for (const Command& c : queue_) atOnce = atOnce || actsAtOnce(c.kind);
  waiting_.store(!queue_.empty(), std::memory_order_release);
  waitingAtOnce_.store(atOnce, std::memory_order_release);
}

std::optional<Transport::Command> Transport::take(bool onlyAtOnce) {
  std::lock_guard lock(mutex_);
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (onlyAtOnce && !actsAtOnce(it->kind)) continue;
    const Command c = *it;
    queue_.erase(it);
    publish();
    return c;
  }
  return std::nullopt;
}

void Transport::start(std::int64_t length) {
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    publish();
  }
  paused_.store(false, std::memory_order_release);
  position_.store(0, std::memory_order_relaxed);
  // Stored last, so a reader that acquires this length also sees the reset position and pause
  // flag.
  setLength(length);
}

void Transport::finish() {
  paused_.store(false, std::memory_order_release);
  setLength(-1);
}

void Transport::wait() {
  if (pump_) {
    pump_();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace tapestra::render
