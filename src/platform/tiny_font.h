#pragma once
// The small CP437 font compiled into the program, made for the initial 4 x 6 glyph probe: its
// glyphs are 3 x 6 pixels, so the probe measures 4 x 6 and the cell is 3 x 6.

#include <memory>

#include "platform/bitmap_font.h"

namespace tapestra {

inline constexpr const char* kTinyFontName = "tiny";
inline constexpr int kTinyFontWidth = 3;
inline constexpr int kTinyFontHeight = 6;

// One shared instance.
std::shared_ptr<const BitmapFont> tinyFont();

}  // namespace tapestra
