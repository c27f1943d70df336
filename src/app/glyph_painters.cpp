/*
 * Turns a font choice into a shared glyph painter: Qt draws system fonts, while a bitmap choice
 * uses its file or, with an empty path, the built-in font.
 */
#include "app/glyph_painters.h"

#include "app/local_path.h"
#include "app/qt_glyph_painter.h"
#include "platform/bitmap_font.h"
#include "platform/bitmap_font_painter.h"
#include "platform/tiny_font.h"

namespace tapestra::app {

std::shared_ptr<const GlyphPainter> makeGlyphPainter(const FontChoice& choice) {
  if (choice.kind == FontChoice::Kind::System) {
    return std::make_shared<QtGlyphPainter>(choice.systemFont());
  }
  if (choice.bitmapPath.isEmpty()) return defaultGlyphPainter();
  // Read before the painter is made, so a failure leaves no half-built painter.
  auto font = std::make_shared<const BitmapFont>(readPsfFile(localPath(choice.bitmapPath)));
  return std::make_shared<BitmapFontPainter>(std::move(font));
}

std::shared_ptr<const GlyphPainter> defaultGlyphPainter() {
  return std::make_shared<BitmapFontPainter>(tinyFont());
}

}  // namespace tapestra::app
