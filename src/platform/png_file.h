#pragma once
// PNG files of pictures, for archives and the web: pictures of at most 256 colours become palette
// PNGs with exactly their colours (1, 2, 4 or 8 bits per pixel, the fewest that hold them), others
// 8-bit RGB. The bytes depend only on the pixels, so the same picture always gives the same file.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace tapestra {

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How hard zlib works: the level (1-9) and its strategy (zlib's Z_DEFAULT_STRATEGY = 0,
// Z_FILTERED = 1, Z_HUFFMAN_ONLY = 2, Z_RLE = 3).
struct PngCompression {
  int level = 9;
  int strategy = 0;
};

// Fills the bytes of one image row as libpng takes them, rows asked top to bottom. It runs
// between libpng's calls, so it must not throw: libpng leaves its frames by longjmp, never by
// unwinding.
class PngRowSource {
 public:
  virtual ~PngRowSource() = default;
  virtual void fillRow(int y, std::uint8_t* row) noexcept = 0;
};

// A picture given row by row, never held whole: with a palette (at most 256 colours), rows of
// indexes packed at `bitDepth` (1, 2, 4 or 8) bits, the leftmost pixel in the highest bits;
// without, rows of red, green, blue bytes.
struct PngLayout {
  int width = 0;
  int height = 0;
  std::vector<Color> palette;
  int bitDepth = 8;
  PngCompression compression;
};
void writePngRows(const PngLayout& layout, PngRowSource& rows, Stream& out);

// Device and direct-format pictures: the palette lists the colours in the order the rows first
// show them (top to bottom, left to right). Palettised pictures keep their palette and indexes.
// Raises PngError for an empty picture or a failure inside the encoder, StreamError when writing
// to `out` fails.
void writePng(const Bitmap& picture, Stream& out);
// Writes through a temporary file, so a failed write leaves an existing file as it was; `links`
// as for AtomicFile.
void writePngFile(const Bitmap& picture, const std::string& path,
                  AtomicFile::Links links = AtomicFile::Links::Follow);

// Reads a PNG picture (any colour type, depth and interlacing) into a Device bitmap of opaque
// colours: alpha is dropped, 16-bit channels keep their high byte. A picture of more than
// `maxPixels` pixels is refused before its pixels are allocated. Raises PngError for anything
// that is no complete, readable PNG, StreamError when reading `in` fails.
Bitmap readPng(Stream& in, long long maxPixels = kMaxBitmapPixels);
Bitmap readPngFile(const std::string& path, long long maxPixels = kMaxBitmapPixels);

}  // namespace tapestra
