#pragma once
// Writing an animated GIF frame by frame, as the frames are made, without holding them in a
// GifImage: memory stays at one frame whatever the number of frames. The header, the colour
// tables, the extension blocks, the image descriptor and the LZW image data are written by the
// object tree's own code (gif_writer.cpp); this only keeps a one-image tree whose image is
// refilled for every frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gif/gif_image.h"
#include "platform/color.h"
#include "platform/stream.h"

namespace tapestra::gif {

// Disposal methods of the graphic control block.
enum class GifDisposal : std::uint8_t { None = 0, DoNotDispose = 1, RestoreBackground = 2 };

// One frame: `height` rows of `width` colour indices, `stride` bytes apart, placed at (left,
// top) on the logical screen.
struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  const std::uint8_t* indices = nullptr;
  std::size_t stride = 0;
  // The frame's own colour table; empty: the indices refer to the global one.
  std::vector<Color> localColors;
  int delay = 0;  // hundredths of a second, 0..65535
  GifDisposal disposal = GifDisposal::DoNotDispose;
  int transparentIndex = -1;  // -1: none
};

class GifStreamWriter {
 public:
  // A logical screen of width x height (1..65535), the global colour table (distinct colours,
  // at most 256; may be empty when every frame has its own), and the number of loops of the
  // NETSCAPE2.0 extension (0 = forever; none: no loop extension). Nothing is written before
  // the first frame.
  GifStreamWriter(Stream& out, int width, int height, const std::vector<Color>& globalColors,
                  std::optional<int> loopCount);
  GifStreamWriter(const GifStreamWriter&) = delete;
  GifStreamWriter& operator=(const GifStreamWriter&) = delete;

  // Writes one frame (the header and the loop block before the first). Raises GIFException for
  // a frame outside the screen, an index outside its colour table or a bad table, before
  // anything of the frame is written.
  void writeFrame(const GifFrame& frame);
  // Writes the trailer; at least one frame must have been written.
  void finish();

  std::int64_t framesWritten() const { return frames_; }

 private:
  Stream& out_;
  GifImage gif_;
  GifSubImage* image_;  // owned by gif_, refilled for every frame
  std::optional<int> loopCount_;
  std::int64_t frames_ = 0;
  bool finished_ = false;
};

}  // namespace tapestra::gif
