#pragma once
// A colour as the platform keeps it: 32 bits, red in the lowest byte, then green, then blue.
// The top byte is not part of the colour.

#include <cstdint>

namespace tapestra {

using Color = std::uint32_t;

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
constexpr std::uint8_t redOf(Color c) {
  return std::uint8_t(c);
}
constexpr std::uint8_t greenOf(Color c) {
  return std::uint8_t(c >> 8);
}
constexpr std::uint8_t blueOf(Color c) {
  return std::uint8_t(c >> 16);
}
constexpr Color colorOnly(Color c) {
  return c & 0x00FFFFFFu;
}

constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kWhite = rgb(255, 255, 255);

}  // namespace tapestra
