#pragma once
// Palettes and fonts that art files bring along: palettes as 6-bit VGA DAC values, fonts as 8
// pixel wide glyphs of one byte a row, the leftmost pixel in the top bit.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/bitmap_font.h"
#include "platform/color.h"

namespace tapestra::canvas {

// A 6-bit DAC value as 8 bits, its top bits repeated below (63 -> 255), as the scene's
// renderers scale it.
constexpr std::uint8_t dacLevel(std::uint8_t v) {
  v &= 63;
  return std::uint8_t(v << 2 | v >> 4);
}

// Sixteen colours from `bytes` (at least 48: red, green, blue for each).
std::array<Color, 16> dacPalette(std::span<const std::uint8_t> bytes);

// A font of `glyphs` (256 or 512) glyphs `height` rows high from `bytes` (at least glyphs *
// height). Raises FontError for a height outside 1..32.
std::shared_ptr<const BitmapFont> embeddedFont(std::span<const std::uint8_t> bytes, int height,
                                               int glyphs, const std::string& name);

}  // namespace tapestra::canvas
