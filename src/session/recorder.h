#pragma once
// The recorder: the build-up of a playback as an animated GIF, timed as the bytes would arrive
// over a serial line of a given rate.
//
// Timing: byte i (from 0) arrives at (i + 1) x 10 / baud seconds (line_clock.h). Frame k starts at
// T_k, the grid time k / fps rounded to hundredths (the GIF's unit), so the rounding never adds up;
// it shows the display after every byte that has arrived by T_k. Consecutive frames with the same
// picture become one frame with their delays added. The first frame is the display after File;
// the last one shows the end of the playback and lasts the hold time.
//
// Frames: the display picture (display_picture.h). Every frame after the first holds only the
// rectangle that changed since the one before, with "do not dispose"; pixels inside it that did
// not change become transparent when that makes the frame smaller. The colours the engine
// paints share one global table; a frame with any other colour gets a table of its own.
// Frames are written as they are made, so memory stays at a few pictures.
//
// As WebP (RecordOptions::format), the same frames, whole, go to libwebp's lossless animation
// encoder with the same times in milliseconds; the file is written when the recording ends.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gif/gif_stream_writer.h"
#include "platform/atomic_file.h"
#include "platform/bitmap.h"
#include "platform/stream.h"
#include "platform/webp_animation.h"
#include "render/byte_reader.h"
#include "render/engine.h"
#include "session/line_clock.h"
#include "session/record_options.h"

namespace tapestra::session {

class Session;
class GifFrames;

// What a recording did, for the caller's report and the progress line.
struct RecordProgress {
  std::int64_t bytesPlayed = 0;
  std::int64_t framesWritten = 0;
  std::int64_t durationHundredths = 0;  // the delays of the frames written so far
  std::int64_t bytesWritten = 0;        // of the animation, after the last frame written
};

// The grid time of frame k in hundredths: k x 100 / fps, rounded to nearest.
std::int64_t frameTime(std::int64_t k, int fps);

class Recorder : public render::ByteObserver {
 public:
  // Frames of `engine`'s display go to `out`; nothing is written before the first frame. A
  // format of ByName records a GIF.
  Recorder(render::Engine& engine, Stream& out, RecordOptions options);
  ~Recorder() override;

  // Before the playback starts; the engine must already show the display after File. Sets
  // itself as the engine's byte observer.
  void start();
  // From the playback: captures every frame whose time has come before byte `index`.
  void beforeByte(std::int64_t index) override;
  // After the playback: the last frame (held), the trailer. The engine's observer is removed.
  // Raises the first error met while writing (frames are not written after it).
  void finish();

  // Called after each frame written, with the state so far.
  std::function<void(const RecordProgress&)> onFrame;
  const RecordProgress& progress() const { return progress_; }

 private:
  void capture(std::int64_t delay);
  void writePending();
  void frameWritten(std::int64_t delay);

  render::Engine& engine_;
  RecordOptions options_;
  Stream& out_;
  std::unique_ptr<GifFrames> frames_;
  std::unique_ptr<WebpAnimationWriter> webp_;
  std::vector<Color> palette_;  // the global table, without its transparent slot
  Size screen_;                 // the first frame's size, kept for the whole animation

  std::int64_t nextFrame_ = 0;    // the first frame not captured yet
  std::int64_t nextArrival_ = 0;  // the bytes that frame admits
  Bitmap shown_;                  // what the animation shows after the frames written
  Bitmap pending_;                // the last picture captured, not written yet
  Bitmap scratch_;                // the picture being captured
  Bitmap spare_;
  bool havePending_ = false;
  bool haveShown_ = false;
  std::int64_t pendingDelay_ = 0;
  std::exception_ptr error_;
  RecordProgress progress_;
};

// Records the session's chosen file into `path`, atomically: the playback as `play` runs it
// (its boxes through the session's host), then the animation is put in place. Raises on a
// failure to write (an existing file then stays); a playback that fails still gives the
// animation of what it played. `links` as for AtomicFile.
RecordProgress recordFile(Session& session, const std::string& path, const RecordOptions& options,
                          std::function<void(const RecordProgress&)> onFrame = {},
                          AtomicFile::Links links = AtomicFile::Links::Follow);
// The same with `pacing` told of every byte just before the recorder is: the window waits there
// until the byte's time has come, so that it shows each frame when the animation will.
RecordProgress recordFile(Session& session, const std::string& path, const RecordOptions& options,
                          std::function<void(const RecordProgress&)> onFrame,
                          render::ByteObserver* pacing,
                          AtomicFile::Links links = AtomicFile::Links::Follow);

}  // namespace tapestra::session
