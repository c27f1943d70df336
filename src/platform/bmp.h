#pragma once
// BMP files: reading the common uncompressed kinds (1, 4, 8 bits with a palette; 16, 24 and 32
// bits, BI_RGB or BI_BITFIELDS; bottom-up or top-down) and writing 1, 4, 8, 15, 16, 24 or 32
// bits per pixel. Reading is outside input: every header field is checked before use.

#include <stdexcept>
#include <string>

#include "platform/bitmap.h"
#include "platform/stream.h"

namespace tapestra {

class BmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The picture keeps the file's layout where a PixelFormat matches it (palettised, 15/16 bits as
// 5-5-5 or 5-6-5, 24 bits, 32 bits); other bit-field layouts become Bits32.
Bitmap readBmp(Stream& in);
Bitmap readBmpFile(const std::string& path);

// `bits`: 1, 4 or 8 (palettised; pictures of other formats are reduced to the halftone palette
// for 8 bits), 15 (5-5-5), 16 (5-6-5 bit fields), 24 or 32. Raises BmpError for other values and
// StreamError when writing fails.
void writeBmp(const Bitmap& picture, Stream& out, int bits);
// Writes through a temporary file, so a failed write leaves an existing file as it was.
void writeBmpFile(const Bitmap& picture, const std::string& path, int bits);

}  // namespace tapestra
