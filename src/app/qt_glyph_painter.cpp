#include "app/qt_glyph_painter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "app/bitmap_image.h"
#include "platform/cp437.h"

namespace tapestra::app {

namespace {

QFont withoutAntialiasing(QFont font) {
  // The painter's render hint alone does not switch glyph antialiasing off; the font's style
  // strategy does.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  return font;
}

}  // namespace

QtGlyphPainter::QtGlyphPainter(const QFont& font) : font_(withoutAntialiasing(font)) {
  const QFontMetrics metrics(font_);
  size_ = {metrics.horizontalAdvance(QStringLiteral("A")), metrics.height()};
}

void QtGlyphPainter::paint(Bitmap& probe, std::uint8_t byte, Color foreground, Color background,
                           FontStyle style) const {
  if (probe.empty()) return;
  QImage image(probe.width(), probe.height(), QImage::Format_RGB32);
  image.fill(toQColor(background));
  // Byte 0 ends the caption, a tab expands to nothing and a lone "&" is an accelerator mark:
  // each paints the background alone.
  if (byte != 0 && byte != 9 && byte != '&') {
    QFont font = font_;
    // The style replaces the chosen one, as the playback gives the probe a whole style set.
    font.setBold(style == FontStyle::Bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    const QFontMetrics metrics(font);
    const QString text = QString::fromUcs4(&cp437Table()[byte], 1);
    const int advance = metrics.horizontalAdvance(text);
    const int left = (probe.width() - advance) / 2;
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(toQColor(foreground));
    painter.drawText(left, metrics.ascent(), text);
    if (style == FontStyle::Underline) {
      // The underline fills the glyph box's bottom row, under a blank as well.
      painter.fillRect(left, metrics.height() - 1, advance, 1, toQColor(foreground));
    }
  }
  for (int y = 0; y < probe.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    Color* dst = probe.deviceRow(y);
    for (int x = 0; x < probe.width(); ++x) {
      dst[x] = rgb(std::uint8_t(qRed(src[x])), std::uint8_t(qGreen(src[x])),
                   std::uint8_t(qBlue(src[x])));
    }
  }
}

std::string QtGlyphPainter::cacheKey() const {
  return "qt:" + font_.toString().toStdString();
}

}  // namespace tapestra::app
