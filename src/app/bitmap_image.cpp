/*
 * Copies our bitmaps into Qt images and enlarges Qt images by whole factors. Both functions write
 * 32-bit RGB rows directly, and both return a null image when they have no result to give.
 */
#include "app/bitmap_image.h"

#include <algorithm>

namespace tapestra::app {

QImage toImage(const Bitmap& bitmap, QRect region) {
  // Clipping first keeps every row and column read below inside the bitmap.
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

QImage magnified(const QImage& image, int factor) {
  if (factor <= 1) return image;
  // Multiplied in 64 bits so that the product can't overflow before the limit check: 400 pixels at
  // factor 100 make 40000, over 32767.
  const long long w = (long long)image.width() * factor;
  const long long h = (long long)image.height() * factor;
  constexpr long long kMaxSide = 32767;
  if (w > kMaxSide || h > kMaxSide) return {};
  const QImage src = image.convertToFormat(QImage::Format_RGB32);
  QImage out(int(w), int(h), QImage::Format_RGB32);
  if (out.isNull()) return {};
  for (int y = 0; y < src.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    auto* first = reinterpret_cast<QRgb*>(out.scanLine(y * factor));
    for (int x = 0; x < src.width(); ++x) std::fill_n(first + x * factor, factor, in[x]);
    // The stretched row is copied to the rest of its block: at factor 3, source row 2 fills rows 6
    // to 8.
    for (int k = 1; k < factor; ++k)
      std::copy_n(first, out.width(), reinterpret_cast<QRgb*>(out.scanLine(y * factor + k)));
  }
  return out;
}

}  // namespace tapestra::app
