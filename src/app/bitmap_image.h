#pragma once
// Conversions between our Bitmap and Qt's QImage, for painting pictures and probing glyphs.

#include <QImage>

#include "platform/bitmap.h"

namespace tapestra::app {

// The pixels of a bitmap (any format) in the rectangle `region` as an opaque 32-bit image.
QImage toImage(const Bitmap& bitmap, QRect region);
inline QImage toImage(const Bitmap& bitmap) {
  return toImage(bitmap, QRect(0, 0, bitmap.width(), bitmap.height()));
}

// The whole bitmap as an opaque image (a copy: it stays valid when the bitmap changes).
inline QImage imageView(const Bitmap& bitmap) {
  return toImage(bitmap);
}

// The pixels of any QImage as a Device bitmap.
Bitmap bitmapFromImage(const QImage& image);

}  // namespace tapestra::app
