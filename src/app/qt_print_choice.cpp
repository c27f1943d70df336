/*
 * Turns the state of one shared QPrinter into the values a print job needs. The printer is changed
 * elsewhere through the reference currentPrinter returns, and the other two functions only read
 * it. Both treat PDF output and a named queue as separate cases.
 */
#include "app/qt_print_choice.h"

#include <QPageLayout>
#include <QPageSize>

#include "app/local_path.h"
#include "print/cups_queues.h"
#include "print/print_error.h"

namespace tapestra::app {

QPrinter& currentPrinter() {
  // Built on the first call and kept until the process ends, so that call must come after the
  // application object exists.
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

print::PrintChoice printChoiceFor(const QPrinter& printer, const QString& title) {
  print::PrintChoice choice;
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    if (printer.outputFileName().isEmpty())
      throw print::PrintError("No file name was given for the PDF file");
    choice.pdfFile = localPath(printer.outputFileName());
  } else {
    if (printer.printerName().isEmpty()) throw print::PrintError("No printer was chosen");
    choice.queue = printer.printerName().toStdString();
    choice.copies = printer.copyCount();
  }
  const QPageLayout layout = printer.pageLayout();
  const QPageSize& paper = layout.pageSize();
  // sizePoints is in whole points: A4 gives 595 by 842, while its 210 by 297 mm give about 595.28
  // by 841.89. Paper defined in other units keeps the rounded size.
  QSizeF points = paper.sizePoints().toSizeF();
  if (paper.definitionUnits() == QPageSize::Millimeter)
    points = paper.definitionSize() * (72 / 25.4);
  else if (paper.definitionUnits() == QPageSize::Inch)
    points = paper.definitionSize() * 72;
  // The page size is not turned with the orientation: landscape A4 still has the width 595.28
  // here, and only the flag below differs.
  choice.paperWidthPoints = points.width();
  choice.paperHeightPoints = points.height();
  choice.landscape = layout.orientation() == QPageLayout::Landscape;
  choice.title = title.toStdString();
  return choice;
}

QList<int> printerResolutions(QPrinter& printer) {
  if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
    return {};
  QList<int> list;
  for (int dpi : print::queueResolutions(printer.printerName().toStdString())) list << dpi;
  return list;
}

}  // namespace tapestra::app
