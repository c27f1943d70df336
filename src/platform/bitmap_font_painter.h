#pragma once
// Paints the glyphs of a bitmap font into the glyph probe as a label would paint its caption.

#include <memory>

#include "platform/bitmap_font.h"
#include "platform/glyph_painter.h"

namespace tapestra {

class BitmapFontPainter : public GlyphPainter {
 public:
  explicit BitmapFontPainter(std::shared_ptr<const BitmapFont> font);

  // (glyph width + 1) x glyph height: the extra column lets the default cell (probe width - 1)
  // take the glyph back exactly through the AND-shrink of copyRect.
  Size probeSize() const override;
  // The glyph is painted w + 1 columns wide, its last column repeated; bold paints as plain.
  void paint(Bitmap& probe, std::uint8_t byte, Color foreground, Color background,
             FontStyle style) const override;
  // The font's name (its path, or "tiny") and glyph size.
  std::string cacheKey() const override;

  const BitmapFont& font() const { return *font_; }

 private:
  std::shared_ptr<const BitmapFont> font_;
};

}  // namespace tapestra
