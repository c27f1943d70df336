#pragma once
// The frames of an animated GIF, written one by one as a recording makes them: each frame a
// rectangle of the logical screen, with "do not dispose"; pixels inside it that did not change
// become transparent when that makes the frame smaller. Frames whose colours are all in the
// global table use it; a frame with any other colour gets a table of its own. A stretch longer
// than one delay field holds is carried on by frames of one transparent pixel. The recorder of
// the page and the scene's recorder write through it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gif/gif_stream_writer.h"
#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "platform/stream.h"

namespace tapestra::session {

class ColorIndex;

// The bounding rectangle of the pixels that differ between two pictures of the same size;
// empty when none does.
Rect changedRect(const Bitmap& now, const Bitmap& before);

class GifFrames {
 public:
  // A logical screen of `screen` (sides 1..65535), `colours` the global table (distinct, at most
  // 256), and the NETSCAPE2.0 loop count. When there is room, a colour no pixel shows is added to
  // the table as the transparent slot. Nothing is written before the first frame.
  GifFrames(Stream& out, Size screen, std::vector<Color> colours, int loop);
  ~GifFrames();
  GifFrames(const GifFrames&) = delete;
  GifFrames& operator=(const GifFrames&) = delete;

  // Rectangle `r` of the device picture `picture` goes to the screen at (atX, atY), shown for
  // `delay` hundredths. `before`, when given, is what the screen shows there now, in the same
  // place of a picture as `r` is of `picture`; its unchanged pixels may then be left
  // transparent. `written` is told the delay of every frame written (several when the delay
  // passes the 16-bit field). Raises gif::GIFException (also for a rectangle of more than 256
  // colours) and StreamError.
  void write(const Bitmap& picture, const Bitmap* before, Rect r, int atX, int atY,
             std::int64_t delay, const std::function<void(int)>& written);
  // Writes the trailer; at least one frame must have been written.
  void finish();

 private:
  void writeFrame(const Bitmap& picture, const Bitmap* before, Rect r, int atX, int atY, int delay);
  void writeDelay(int delay);
  bool indexRect(const Bitmap& picture, Rect r, const ColorIndex& lookup);
  bool clearerCoding(const Bitmap& picture, const Bitmap& before, Rect r, std::uint8_t clear);

  int clearIndex_;  // the global table's transparent slot, its last entry; -1 when it has no room
  std::vector<Color> palette_;
  gif::GifStreamWriter writer_;
  std::unique_ptr<ColorIndex> globalLookup_;
  // Indices of the frame being written: opaque and with unchanged pixels transparent.
  std::vector<std::uint8_t> opaque_, clear_;
  std::vector<Color> local_;
};

}  // namespace tapestra::session
