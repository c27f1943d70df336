#pragma once
// The build-up of a piece as the scene draws it, as an animation: the canvas's picture (as
// `render` draws it at scale 1) while the file's bytes arrive over a serial line, timed as the
// recorder of the playback times its frames (recorder.h): frame k at the grid time k / fps,
// rounded to hundredths, shows the canvas after every byte arrived by then; frames that change
// nothing lengthen the one before; the last shows the whole piece and lasts the hold time.
//
// The logical screen is the finished picture's size, so the piece is read twice: once to know
// its size and colours, once to record it. Only the cells are kept whole (the canvas's and a
// copy of those shown last), never a picture: a GIF frame is drawn for the cells that changed
// only, as the rectangle of pixels that differ, in bands of rows when that rectangle is very
// large (those before the last shown for two hundredths each, taken from the frame's time while
// it has room, else for none). The colours of the finished picture are
// the global table and must fit it. A WebP is made of whole frames of a picture held at the
// screen's size, so it takes pictures of at most kMaxWebpScenePixels.

#include <cstdint>
#include <functional>
#include <string>

#include "session/record_options.h"
#include "session/recorder.h"
#include "session/scene.h"

namespace tapestra::session {

inline constexpr std::int64_t kMaxWebpScenePixels = 16'000'000;

struct SceneRecordControl {
  // Called after each frame written, with the state so far.
  std::function<void(const RecordProgress&)> onFrame;
  // Asked before each frame with its time in hundredths: true ends the recording there, the
  // frame before held.
  std::function<bool(std::int64_t)> stop;
  // Told each warning of the hints (as render prints them), before anything is written.
  std::function<void(const std::string&)> onWarning;
};

// Records the piece `input` into `path` (written to an unnamed file, put in place at the end).
// Raises StreamError, FontError, canvas::CanvasError (the canvas's limits), gif::GIFException
// (more than 256 colours, a side past 65535), WebpError; nothing is written then.
// `links`: what a link at `path` gets (see AtomicFile).
RecordProgress recordScene(const std::string& input, const SceneOptions& scene,
                           const std::string& path, const RecordOptions& options,
                           const SceneRecordControl& control = {},
                           AtomicFile::Links links = AtomicFile::Links::Follow);

}  // namespace tapestra::session
