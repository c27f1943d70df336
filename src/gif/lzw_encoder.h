#pragma once
// The LZW encoder of the image data: a clear code first, the code width grows after the code
// at whose emission the next code passed the width's largest code, a clear instead of code 4095,
// data sub-blocks of 254 bytes. The output is fixed by the pixels and the code size alone.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace tapestra::gif {

// The pixels to encode: `height` rows of `width` indices, `stride` bytes apart. Interlaced
// images are coded in the four-pass row order.
struct LzwPixels {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  bool interlaced = false;
};

// Rows of an image in coding order (four passes when interlaced); the decoder puts the rows
// back in place by the same order.
std::vector<int> codingRowOrder(int height, bool interlaced);

// Writes the minimum code size byte (2 for bitsPerPixel 0 or 1, else bitsPerPixel), the data
// sub-blocks and the block terminator. Every pixel must be below the clear code
// (2^max(bitsPerPixel, 2)); raises GIFException otherwise, before anything is written.
void encodeLzw(Stream& out, const LzwPixels& pixels, int bitsPerPixel);

// The minimum code size written for a colour depth: GIF codes at least 2 bits per pixel.
inline int lzwMinCodeSize(int bitsPerPixel) {
  return bitsPerPixel <= 1 ? 2 : bitsPerPixel;
}

// The first value not allowed as a pixel (the clear code) for a colour depth.
inline int lzwClearCode(int bitsPerPixel) {
  return 1 << lzwMinCodeSize(bitsPerPixel);
}

}  // namespace tapestra::gif
