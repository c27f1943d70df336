#pragma once
// Glyphs of a system font, painted with Qt the way a label paints its one-character caption:
// into a 32-bit image without antialiasing, so that a cell holds only its two colours.

#include <QFont>

#include "platform/glyph_painter.h"

namespace tapestra::app {

class QtGlyphPainter : public GlyphPainter {
 public:
  // The font as chosen (its size in pixels); its own bold setting counts for the measurement.
  explicit QtGlyphPainter(const QFont& font);

  // The width of "A" and the height of one line of the chosen font.
  Size probeSize() const override { return size_; }
  void paint(Bitmap& probe, std::uint8_t byte, Color foreground, Color background,
             FontStyle style) const override;
  std::string cacheKey() const override;

 private:
  QFont font_;
  Size size_;
};

}  // namespace tapestra::app
