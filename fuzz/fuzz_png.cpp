// Bytes -> PNG reader (the thumbnail cache reads files anyone may have put there).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    tapestra::MemoryStream in(std::vector<std::uint8_t>(data, data + size));
    const tapestra::Bitmap picture = tapestra::readPng(in, 1 << 22);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) (void)picture.pixel(x, y);
  } catch (const tapestra::PngError&) {
  } catch (const tapestra::StreamError&) {
  }
  return 0;
}
