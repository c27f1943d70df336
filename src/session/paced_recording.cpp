/*
 * Holds each byte back until its due time, counted from the first call, by sleeping in short
 * slices on the clock handed in. recordInRealTime passes such a pacer to recordFile, which does
 * the recording.
 */
#include "session/paced_recording.h"

#include <algorithm>
#include <thread>

#include "session/session.h"

namespace tapestra::session {

using std::chrono::nanoseconds;

nanoseconds SteadyPacingClock::now() {
  return std::chrono::duration_cast<nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyPacingClock::sleepFor(nanoseconds duration) {
  std::this_thread::sleep_for(duration);
}

void BytePacer::beforeByte(std::int64_t index) {
  if (!started_) {
    started_ = true;
    start_ = clock_.now();
  }
  if (engine_.stopRequested()) return;
  const nanoseconds due = start_ + arrivalTime(index, baud_);
  nanoseconds now = clock_.now();
  if (now - due > kMaxLag) {
    // Far behind: go on from now, at the rate, rather than play the missed stretch at once.
    skipped_ += now - due;
    // Moving the start by the lag makes this byte due now and shifts later ones equally: 300 ms
    // late moves it 300 ms, while 200 ms late is caught up without waiting.
    start_ += now - due;
    return;
  }
  while (now < due) {
    if (whileWaiting) whileWaiting();
    if (engine_.stopRequested()) return;
    // The callback may have used up time, so the clock is read again before the sleep is measured.
    now = clock_.now();
    if (now >= due) break;
    clock_.sleepFor(std::min<nanoseconds>(due - now, kMaxSleep));
    now = clock_.now();
  }
}

RecordProgress recordInRealTime(Session& session, const std::string& path,
                                const RecordOptions& options, PacingClock& clock,
                                std::function<void()> whileWaiting) {
  BytePacer pacer(session.engine(), options.baud, clock);
  pacer.whileWaiting = std::move(whileWaiting);
  return recordFile(session, path, options, {}, &pacer);
}

}  // namespace tapestra::session
