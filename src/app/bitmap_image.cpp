#include "app/bitmap_image.h"

namespace tapestra::app {

QImage toImage(const Bitmap& bitmap, QRect region) {
  region &= QRect(0, 0, bitmap.width(), bitmap.height());
  if (region.isEmpty()) return {};
  QImage image(region.size(), QImage::Format_RGB32);
  const bool device = bitmap.format() == PixelFormat::Device;
  for (int y = 0; y < region.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const int sy = region.top() + y;
    const Color* src = device ? bitmap.deviceRow(sy) + region.left() : nullptr;
    for (int x = 0; x < region.width(); ++x) {
      const Color c = device ? src[x] : bitmap.pixel(region.left() + x, sy);
      row[x] = qRgb(redOf(c), greenOf(c), blueOf(c));
    }
  }
  return image;
}

Bitmap bitmapFromImage(const QImage& image) {
  const QImage converted = image.convertToFormat(QImage::Format_RGB32);
  Bitmap bitmap(converted.width(), converted.height(), PixelFormat::Device);
  for (int y = 0; y < converted.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(converted.constScanLine(y));
    Color* dst = bitmap.deviceRow(y);
    for (int x = 0; x < converted.width(); ++x) {
      dst[x] = tapestra::rgb(std::uint8_t(qRed(src[x])), std::uint8_t(qGreen(src[x])),
                             std::uint8_t(qBlue(src[x])));
    }
  }
  return bitmap;
}

}  // namespace tapestra::app
