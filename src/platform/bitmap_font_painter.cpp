#include "platform/bitmap_font_painter.h"

#include <algorithm>

namespace tapestra {

BitmapFontPainter::BitmapFontPainter(std::shared_ptr<const BitmapFont> font)
    : font_(std::move(font)) {
  if (!font_) throw FontError("No font given to the glyph painter");
}

Size BitmapFontPainter::probeSize() const {
  return {font_->width() + 1, font_->height()};
}

std::string BitmapFontPainter::cacheKey() const {
  return font_->name() + " " + std::to_string(font_->width()) + "x" +
         std::to_string(font_->height());
}

void BitmapFontPainter::paint(Bitmap& probe, std::uint8_t byte, Color foreground, Color background,
                              FontStyle style) const {
  const int probeW = probe.width(), probeH = probe.height();
  fillRect(probe, Rect{0, 0, probeW, probeH}, background);
  // The label paints nothing for an empty caption (byte 0), an expanded tab, or a lone "&",
  // which only marks an accelerator.
  if (byte == 0 || byte == 9 || byte == '&') return;

  const int w = font_->width(), h = font_->height();
  const int boxW = w + 1;
  // Centred as a label centres its text: integer division, negative when the probe is narrower.
  const int left = (probeW - boxW) / 2;
  const int x0 = std::max(0, -left), x1 = std::min(boxW, probeW - left);
  const int rows = std::min(h, probeH);
  if (x0 >= x1 || rows <= 0) return;
  const bool device = probe.format() == PixelFormat::Device;
  const Color ink = colorOnly(foreground);

  for (int y = 0; y < rows; ++y) {
    const std::uint64_t bits = font_->glyphRow(byte, y);
    const bool underline = style == FontStyle::Underline && y == h - 1;
    if (!bits && !underline) continue;
    // The extra column repeats the glyph's last one.
    const bool lastColumn = ((bits >> (w - 1)) & 1u) != 0;
    Color* row = device ? probe.deviceRow(y) : nullptr;
    for (int x = x0; x < x1; ++x) {
      const bool on = underline || (x < w ? ((bits >> x) & 1u) != 0 : lastColumn);
      if (!on) continue;
      if (row) {
        row[left + x] = ink;
      } else {
        probe.setPixel(left + x, y, ink);
      }
    }
  }
}

}  // namespace tapestra
