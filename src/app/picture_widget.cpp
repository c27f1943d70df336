#include "app/picture_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <exception>

#include "app/bitmap_image.h"

namespace tapestra::app {

PictureWidget::PictureWidget(Source source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the exposed part is converted: a page picture can be large. A picture that cannot be
  // made (no memory for it) shows black; an exception must not leave a paint event.
  QImage image;
  try {
    const Bitmap* bitmap = source_ ? source_() : nullptr;
    if (bitmap) image = toImage(*bitmap, event->rect());
  } catch (const std::exception&) {
    image = QImage();
  }
  painter.fillRect(event->rect(), Qt::black);
  if (!image.isNull()) painter.drawImage(event->rect().topLeft(), image);
}

}  // namespace tapestra::app
