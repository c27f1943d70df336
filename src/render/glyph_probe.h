#pragma once
// The glyph probe: its font, caption, colours, style and size. Every cell is a copy of
// its painted client area.

#include <cstdint>
#include <memory>

#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/glyph_painter.h"

namespace tapestra::render {

struct GlyphProbe {
  std::shared_ptr<const GlyphPainter> painter;
  Size size;                   // W x H, changed only by the Font command
  std::uint8_t caption = 'A';  // the last character drawn
  Color foreground = kBlack;
  Color background = kWhite;  // white until a file is chosen
  FontStyle style = FontStyle::Plain;
};

}  // namespace tapestra::render
