#pragma once
// PNG files of pictures too tall to hold: the rows are made and deflated in bands on several
// threads at once and written in order as each band is done, so memory stays at a few bands
// whatever the height. Each band is deflated with the 32 KB of rows before it as its
// dictionary and ends on a byte boundary (a sync flush), so the bands join into the single
// zlib stream a PNG holds and compress nearly as well as one stream would.

#include <cstdint>

#include "platform/png_file.h"
#include "platform/stream.h"

namespace tapestra {

// Rows of a picture as PNG takes them (see PngLayout), asked from several threads at once.
class PngBandSource {
 public:
  virtual ~PngBandSource() = default;
  virtual void fillRow(int y, std::uint8_t* row) const noexcept = 0;
};

// Writes the picture; `threads` 0 is one per core (at most 8). Raises PngError for a layout
// PNG cannot hold, StreamError when writing fails.
void writePngInBands(const PngLayout& layout, const PngBandSource& rows, Stream& out,
                     int threads = 0);

}  // namespace tapestra
