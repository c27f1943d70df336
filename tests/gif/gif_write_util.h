#pragma once
// Helpers of the writer tests: building pictures, writing trees to memory, decoding with
// giflib (an independent decoder) and tracing the codes of an LZW stream.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif_read_oracle.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace tapestra::gif::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes saveToBytes(GifImage& gif) {
  MemoryStream out;
  gif.SaveToStream(out);
  return out.data();
}

inline void put16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}

// A Device picture whose pixel (x, y) is colors[pick(x, y)].
template <class Pick>
Bitmap devicePicture(int w, int h, const std::vector<Color>& colors, Pick pick) {
  Bitmap bmp(w, h, PixelFormat::Device);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.deviceRow(y)[x] = colors[std::size_t(pick(x, y))];
  return bmp;
}

inline std::vector<Color> distinctColors(int n) {
  std::vector<Color> colors;
  for (int i = 0; i < n; ++i)
    colors.push_back(rgb(std::uint8_t(i * 37), std::uint8_t(i >> 8), 200));
  return colors;
}

inline Bytes randomIndexes(std::size_t n, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(0, colours - 1);
  Bytes b(n);
  for (auto& v : b) v = std::uint8_t(dist(rng));
  return b;
}

// What giflib makes of a file: the first image's pixels and the colour table it uses.
struct Decoded {
  int error = 0;
  int screenWidth = 0, screenHeight = 0;
  int width = 0, height = 0;
  int imageCount = 0;
  Bytes pixels;
  std::vector<Color> colors;
};

inline Decoded decodeWithGiflib(const Bytes& file) {
  const Oracle o = giflibDecode(file);
  Decoded d;
  d.error = o.error;
  if (!o.ok()) return d;
  d.screenWidth = o.screenWidth;
  d.screenHeight = o.screenHeight;
  d.imageCount = int(o.images.size());
  if (!o.images.empty()) {
    const OracleImage& im = o.images.front();
    d.width = im.width;
    d.height = im.height;
    d.pixels = im.pixels;
    d.colors = im.localTable.empty() ? o.globalTable : im.localTable;
  }
  return d;
}

// The data sub-blocks of an image data stream (after the minimum code size byte), checking
// that they end with a terminator.
struct SubBlocks {
  std::vector<int> lengths;
  Bytes codes;  // the sub-blocks' bytes joined
  bool terminated = false;
  std::size_t end = 0;  // offset after the terminator
};

inline SubBlocks readSubBlocks(const Bytes& b, std::size_t pos) {
  SubBlocks s;
  while (pos < b.size()) {
    const int n = b[pos++];
    if (n == 0) {
      s.terminated = true;
      break;
    }
    s.lengths.push_back(n);
    s.codes.insert(s.codes.end(), b.begin() + std::ptrdiff_t(pos),
                   b.begin() + std::ptrdiff_t(std::min(b.size(), pos + std::size_t(n))));
    pos += std::size_t(n);
  }
  s.end = pos;
  return s;
}

// One code of the stream and the width it was read with, as a decoder tracks the widths.
struct TracedCode {
  int code;
  int width;
};

inline std::vector<TracedCode> traceCodes(const Bytes& codes, int minCodeSize) {
  std::vector<TracedCode> out;
  const int clear = 1 << minCodeSize, end = clear + 1;
  int width = minCodeSize + 1, next = clear + 2;
  bool havePrev = false;
  std::size_t bit = 0;
  while (bit + std::size_t(width) <= codes.size() * 8) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code |= ((codes[bit / 8] >> (bit % 8)) & 1) << i;
    out.push_back({code, width});
    if (code == end) break;
    if (code == clear) {
      width = minCodeSize + 1;
      next = clear + 2;
      havePrev = false;
      continue;
    }
    if (havePrev && next < 4096) {
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    havePrev = true;
  }
  return out;
}

}  // namespace tapestra::gif::testing
