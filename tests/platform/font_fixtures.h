/*
 * Builds the bytes of PSF1 and PSF2 font files by hand, so a test can ask for absurd header fields
 * as easily as for good ones. Glyph data follows one fixed pattern, which lets a test work out the
 * byte it should find for a glyph and row, and gzip() can pack a finished font.
 */
#pragma once
// Small PSF fonts built in memory for the font tests.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tapestra::fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// Glyph g, row y, of every test font: a byte pattern that differs per glyph and per row.
inline std::uint8_t patternByte(std::uint32_t g, int y) {
  // Wraps at 256, so glyphs g and g + 256 look alike. Glyph 2, row 1 gives 14 + 29 + 1 = 44.
  return std::uint8_t(g * 7 + y * 29 + 1);
}

inline Bytes glyphData(std::uint32_t count, int height, int rowBytes) {
  Bytes d;
  for (std::uint32_t g = 0; g < count; ++g)
    for (int y = 0; y < height; ++y)
      for (int r = 0; r < rowBytes; ++r) d.push_back(std::uint8_t(patternByte(g, y) + r));
  return d;
}

// PSF1: 256 glyphs (512 with mode bit 0), 8 wide; `table` (16-bit words) is appended as is.
inline Bytes psf1(int height, std::uint8_t mode = 0, const std::vector<std::uint16_t>& table = {}) {
  Bytes b = {0x36, 0x04, mode, std::uint8_t(height)};
  const Bytes glyphs = glyphData((mode & 1) ? 512 : 256, height, 1);
  b.insert(b.end(), glyphs.begin(), glyphs.end());
  for (std::uint16_t w : table) {
    b.push_back(std::uint8_t(w));
    b.push_back(std::uint8_t(w >> 8));
  }
  return b;
}

struct Psf2Header {
  std::uint32_t headerSize = 32;
  std::uint32_t flags = 0;
  std::uint32_t count = 256;
  std::uint32_t charSize = 0;  // 0: computed
  std::uint32_t height = 10;
  std::uint32_t width = 5;
};

inline Bytes psf2(Psf2Header h, const Bytes& table = {}) {
  const int rowBytes = int(h.width + 7) / 8;
  // A width of 5 takes one byte per row, so height 10 gives 10.
  if (h.charSize == 0) h.charSize = h.height * std::uint32_t(rowBytes);
  Bytes b = {0x72, 0xB5, 0x4A, 0x86};
  put32(b, 0);
  put32(b, h.headerSize);
  put32(b, h.flags);
  put32(b, h.count);
  put32(b, h.charSize);
  put32(b, h.height);
  put32(b, h.width);
  // A huge header size or glyph count goes into the header only, so that a test can declare it
  // without the memory being filled here.
  if (h.headerSize <= 4096) b.resize(std::max<std::size_t>(b.size(), h.headerSize), 0);
  if (h.count <= 70000 && h.height <= 64 && h.width <= 64) {
    const Bytes glyphs = glyphData(h.count, int(h.height), rowBytes);
    b.insert(b.end(), glyphs.begin(), glyphs.end());
  }
  b.insert(b.end(), table.begin(), table.end());
  return b;
}

inline Bytes gzip(const Bytes& data) {
  z_stream z{};
  // Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, uLong(data.size())) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace tapestra::fixtures
