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

}  // namespace tapestra::app
