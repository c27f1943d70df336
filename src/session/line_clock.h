#pragma once
// The serial line a recording is timed by: ten bits a byte (start, eight data, stop) at `baud`
// bits a second, so that the first n bytes have all arrived n x 10 / baud seconds after the line
// starts, and byte i (from 0) arrives at (i + 1) x 10 / baud seconds. The recorders' frames, the
// window's real-time pacing, the Record dialog's duration and `cat --baud` all read it here.

#include <chrono>
#include <cstdint>

namespace tapestra::session {

// When the first `bytes` bytes have all arrived at `baud`, truncated to whole nanoseconds;
// without overflow for any file length.
std::chrono::nanoseconds timeToArrive(std::int64_t bytes, int baud);
// When byte `index` (from 0) arrives: timeToArrive(index + 1).
std::chrono::nanoseconds arrivalTime(std::int64_t index, int baud);
// The same in hundredths (the GIF's unit), rounded up: the first hundredth by which they are in.
std::int64_t hundredthsToArrive(std::int64_t bytes, int baud);
// How many bytes have arrived by `hundredths`: those with (i + 1) x 10 / baud <= t.
std::int64_t bytesArrivedBy(std::int64_t hundredths, int baud);

}  // namespace tapestra::session
