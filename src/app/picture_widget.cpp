#include "app/picture_widget.h"

#include <QPaintEvent>
#include <QPainter>

#include "app/bitmap_image.h"

namespace tapestra::app {

PictureWidget::PictureWidget(Source source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const Bitmap* bitmap = source_ ? source_() : nullptr;
  // Only the exposed part is converted: a page picture can be large.
  const QImage image = bitmap ? toImage(*bitmap, event->rect()) : QImage();
  painter.fillRect(event->rect(), Qt::black);
  if (!image.isNull()) painter.drawImage(event->rect().topLeft(), image);
}

}  // namespace tapestra::app
