#include "app/picture_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/bitmap_image.h"

namespace tapestra::app {

PictureWidget::PictureWidget(Source source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

PictureWidget::PictureWidget(RegionSource source, QWidget* parent)
    : QWidget(parent), regionSource_(std::move(source)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::setZoom(int factor) {
  factor = std::max(factor, 1);
  if (factor == zoom_) return;
  zoom_ = factor;
  update();
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
  // Only the exposed part is converted: a page picture can be large. A picture that cannot be
  // made (no memory for it) shows black; an exception must not leave a paint event.
  const QRect exposed = event->rect();
  const int z = zoom_;
  const QRect source(QPoint(exposed.left() / z, exposed.top() / z),
                     QPoint(exposed.right() / z, exposed.bottom() / z));
  const qreal ratio = devicePixelRatioF();
  // Replicated here rather than by the painter when the device pixels per bitmap pixel are a
  // whole number: then each pixel is exactly that many device pixels square.
  const int scale = int(std::lround(ratio * z));
  const bool whole = std::abs(ratio * z - scale) < 1e-6 && scale >= 1;
  QImage image;
  try {
    if (regionSource_) {
      image = regionSource_(source);
    } else if (const Bitmap* bitmap = source_ ? source_() : nullptr) {
      image = toImage(*bitmap, source);
    }
    if (!image.isNull() && whole && scale > 1) image = magnified(image, scale);
  } catch (const std::exception&) {
    image = QImage();
  }
  if (image.isNull()) return;
  const QPoint at(source.left() * z, source.top() * z);
  if (whole) {
    image.setDevicePixelRatio(ratio);
    painter.drawImage(at, image);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(at, image.size() * z), image);
  }
}

}  // namespace tapestra::app
