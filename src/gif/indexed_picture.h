#pragma once
// A Device picture converted to colour indexes exactly as a GIF image made from it converts
// it (the colours in order of first occurrence, at most 256), kept apart from the image so that
// the conversion can run on one thread, from pixels that never need to exist as a whole, and
// the encoding on another. The buffers are kept between pictures.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/color.h"

namespace tapestra::gif {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<Color> colors;  // the colour table, in order of first occurrence
  // width x height indexes, rows back to back, in a buffer of `capacity` bytes that is never
  // filled beforehand (every byte is written by the conversion). The GIF image borrows it
  // while the picture is encoded.
  std::unique_ptr<std::uint8_t[]> indexes;
  std::size_t capacity = 0;
};

// Converts the picture whose row y is row(y) (width Device colours) into `out`. Raises
// GIFException for a side above 65535 and for a 257th colour, as GifSubImage::Assign does.
void indexPicture(IndexedPicture& out, int width, int height,
                  const std::function<const Color*(int y)>& row);

// The same for a caller that writes the indexes of row y itself (width bytes at `out`), from
// pixels it hands to `colors` in the order of the picture's rows, or from indexes that `colors`
// already gave for the same colours.
class DeviceIndexer;
using RowIndexer = std::function<void(int y, DeviceIndexer& colors, std::uint8_t* out)>;
void indexPictureRows(IndexedPicture& out, int width, int height, const RowIndexer& row);

}  // namespace tapestra::gif
