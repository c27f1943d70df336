/*
 * Builds the fixed palette once, on first use, and maps colours into it by a linear search over
 * all entries. nearestHalftoneIndex puts a one-entry cache per thread in front of that search, so
 * threads share only the constant palette.
 */
#include "platform/halftone.h"

namespace tapestra {

const std::array<Color, 256>& halftonePalette() {
  static const std::array<Color, 256> palette = [] {
    std::array<Color, 256> p{};
    int n = 0;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          p[n++] = rgb(std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b));
    const Color halves[] = {rgb(128, 0, 0),     rgb(0, 128, 0),    rgb(128, 128, 0),
                            rgb(0, 0, 128),     rgb(128, 0, 128),  rgb(0, 128, 128),
                            rgb(128, 128, 128), rgb(192, 192, 192)};
    // The cube has filled 216 entries, these eight bring n to 224, and the 32 greys below complete
    // 256.
    for (Color c : halves) p[n++] = c;
    for (int k = 0; k < 32; ++k) {
      const auto v = std::uint8_t(8 * k + 2);
      p[n++] = rgb(v, v, v);
    }
    return p;
  }();
  return palette;
}

std::size_t nearestColorIndex(std::span<const Color> palette, Color c) {
  std::size_t best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const long dr = long(redOf(palette[i])) - redOf(c), dg = long(greenOf(palette[i])) - greenOf(c),
               db = long(blueOf(palette[i])) - blueOf(c);
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lower index on ties. For rgb(60, 60, 60), grey 58 at index
    // 231 wins with distance 12 over the cube's 51 with 243.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

std::uint8_t nearestHalftoneIndex(Color c) {
  // The same colours come again and again; remember the last answer.
  thread_local Color lastColor = 0;
  thread_local std::uint8_t lastIndex = 0;
  thread_local bool valid = false;
  // Clearing the top byte first lets values that differ only there share the remembered answer.
  c = colorOnly(c);
  if (valid && c == lastColor) return lastIndex;
  lastColor = c;
  lastIndex = std::uint8_t(nearestColorIndex(halftonePalette(), c));
  valid = true;
  return lastIndex;
}

}  // namespace tapestra
