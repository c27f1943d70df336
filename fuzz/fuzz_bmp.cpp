// Bytes -> BMP reader; a picture that reads is also written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bmp.h"

// Reads every pixel of the decoded picture so that a bad size or row shows up here, then writes it
// at 24 bits; BmpError is an expected end, while other exceptions escape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    tapestra::MemoryStream in(std::vector<std::uint8_t>(data, data + size));
    const tapestra::Bitmap picture = tapestra::readBmp(in);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) (void)picture.pixel(x, y);
    tapestra::MemoryStream out;
    tapestra::writeBmp(picture, out, 24);
  } catch (const tapestra::BmpError&) {
  }
  return 0;
}
