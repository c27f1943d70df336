#pragma once
// Conversions between our Bitmap and Qt's QImage, and between our colours and Qt's.

#include <QColor>
#include <QImage>
#include <cstdint>

#include "platform/bitmap.h"

namespace tapestra::app {

// The pixels of a bitmap (any format) in the rectangle `region` as an opaque 32-bit image.
QImage toImage(const Bitmap& bitmap, QRect region);
inline QImage toImage(const Bitmap& bitmap) {
  return toImage(bitmap, QRect(0, 0, bitmap.width(), bitmap.height()));
}

// Each pixel of `image` (32-bit) as a `factor` x `factor` square; an empty image when the
// result would not fit Qt's size limits.
QImage magnified(const QImage& image, int factor);

// Colours between the two: Qt's alpha is dropped, ours comes back with a clear top byte.
inline QColor toQColor(Color c) {
  return QColor(redOf(c), greenOf(c), blueOf(c));
}
inline Color fromQColor(const QColor& c) {
  return rgb(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

}  // namespace tapestra::app
