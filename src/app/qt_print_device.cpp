/*
 * Connects the print job to a Qt printer, and supplies the shared printer and the page set-up for
 * PDF output. A job calls beginDocument(), drawPicture() and endDocument() in that order, with one
 * painter active from the first to the last.
 */
#include "app/qt_print_device.h"

#include <QPageLayout>
#include <QPageSize>

#include "app/bitmap_image.h"
#include "print/print_error.h"

namespace tapestra::app {

print::PdfPrintDevice pdfDeviceFor(const QPrinter& printer, int dotsPerInch) {
  const QPageLayout layout = printer.pageLayout();
  // From the size as the paper is defined (millimetres for A4, inches for Letter), so that no
  // rounding to whole points moves the sheet's edge.
  const QPageSize& paper = layout.pageSize();
  // Whole points are only the fallback for other units. A4 is 210 x 297 mm, which gives about
  // 595.28 x 841.89 points, where sizePoints() has 595 x 842.
  QSizeF points = paper.sizePoints().toSizeF();
  if (paper.definitionUnits() == QPageSize::Millimeter)
    points = paper.definitionSize() * (72 / 25.4);
  else if (paper.definitionUnits() == QPageSize::Inch)
    points = paper.definitionSize() * 72;
  // The paper size is defined upright, so landscape swaps the sides: A4 becomes about 841.89 x
  // 595.28.
  if (layout.orientation() == QPageLayout::Landscape) points.transpose();
  return print::PdfPrintDevice(points.width(), points.height(), dotsPerInch);
}

QList<int> printerResolutions(QPrinter& printer) {
  if (printer.outputFormat() != QPrinter::NativeFormat) return {};
  return printer.supportedResolutions();
}

QPrinter& currentPrinter() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

QtPrintDevice::QtPrintDevice(QPrinter& printer, int dotsPerInch) : printer_(printer) {
  // Must happen before painting begins, as Qt ignores a resolution change during a job. It is set
  // on the caller's printer and outlasts this device.
  if (dotsPerInch > 0 && printerResolutions(printer).contains(dotsPerInch))
    printer_.setResolution(dotsPerInch);
}

QtPrintDevice::~QtPrintDevice() {
  // Still active when an exception kept the job from reaching endDocument().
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
  // Qt would otherwise send a photo-like picture JPEG-compressed, which smears the cells' edges.
  painter_.setRenderHint(QPainter::LosslessImageRendering, true);
  // The right and bottom edges are exclusive: left 100 and right 400 give a width of 300.
  painter_.drawImage(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                     toImage(picture));
}

void QtPrintDevice::endDocument() {
  if (!painter_.end()) throw print::PrintError("The printer could not finish the job");
}

}  // namespace tapestra::app
