#pragma once
// The glyph painter of a font the user chose: a bitmap font file, the built-in font, or a system
// font through Qt.

#include <memory>

#include "app/font_choice.h"
#include "platform/glyph_painter.h"

namespace tapestra::app {

// Raises FontError (or StreamError) when a bitmap font file cannot be read.
std::shared_ptr<const GlyphPainter> makeGlyphPainter(const FontChoice& choice);

// The probe's font at program start: our built-in bitmap font.
std::shared_ptr<const GlyphPainter> defaultGlyphPainter();

}  // namespace tapestra::app
