#include "app/qt_print_device.h"

#include "app/bitmap_image.h"
#include "print/print_error.h"

namespace tapestra::app {

QPrinter& currentPrinter() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

QtPrintDevice::~QtPrintDevice() {
  if (painter_.isActive()) painter_.end();
}

void QtPrintDevice::beginDocument() {
  printer_.setDocName(QString());
  if (!painter_.begin(&printer_)) throw print::PrintError("The printer could not start the job");
}

Size QtPrintDevice::pageSize() const {
  const QRect area = printer_.pageLayout().paintRectPixels(printer_.resolution());
  return {area.width(), area.height()};
}

void QtPrintDevice::drawPicture(const Rect& rect, const Bitmap& picture) {
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.drawImage(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                     toImage(picture));
}

void QtPrintDevice::endDocument() {
  if (!painter_.end()) throw print::PrintError("The printer could not finish the job");
}

}  // namespace tapestra::app
