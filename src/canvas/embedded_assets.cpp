/*
 * Turns the palette and glyph bytes of an art file into Color values and a BitmapFont, checking
 * the font's height but leaving the length of the bytes to the caller.
 */
#include "canvas/embedded_assets.h"

#include <vector>

namespace tapestra::canvas {

std::array<Color, 16> dacPalette(std::span<const std::uint8_t> bytes) {
  std::array<Color, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] =
        rgb(dacLevel(bytes[3 * i]), dacLevel(bytes[3 * i + 1]), dacLevel(bytes[3 * i + 2]));
  return palette;
}

std::shared_ptr<const BitmapFont> embeddedFont(std::span<const std::uint8_t> bytes, int height,
                                               int glyphs, const std::string& name) {
  if (height < 1 || height > 32)
    throw FontError("The font of " + name + " is " + std::to_string(height) +
                    " pixels high; 1 to 32 are possible");
  std::vector<std::uint64_t> rows(std::size_t(glyphs) * std::size_t(height));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::uint64_t row = 0;
    // Mirrors the byte, since the font rows keep the leftmost pixel in bit 0: 0xC1 (columns 0, 1
    // and 7) becomes 0x83.
    for (int x = 0; x < 8; ++x)
      if (bytes[i] & (0x80 >> x)) row |= std::uint64_t(1) << x;
    rows[i] = row;
  }
  return std::make_shared<const BitmapFont>(name, 8, height, std::move(rows));
}

}  // namespace tapestra::canvas
