#pragma once
// The print job's device on a Qt printer: a system printer through CUPS, or a PDF file when the
// printer's output format is PDF (print to file).

#include <QPainter>
#include <QPrinter>

#include "print/pdf_print_device.h"
#include "print/print_device.h"

namespace tapestra::app {

// The process-wide current printer: the print and setup dialogs change it, every job uses it.
QPrinter& currentPrinter();

// A PDF file the printer writes is written by our own PDF device instead: the whole sheet of
// the printer's paper and orientation at `dotsPerInch`, the picture stored without loss and
// drawn without interpolation, the same file `tapestra-cli print` writes for the same settings.
print::PdfPrintDevice pdfDeviceFor(const QPrinter& printer, int dotsPerInch);

// The resolutions the printer says it supports, for the dialog's lists; none for a PDF file.
QList<int> printerResolutions(QPrinter& printer);

class QtPrintDevice : public print::PrintDevice {
 public:
  // At `dotsPerInch` when the printer supports that resolution (so that the pixel counts print
  // at the dialog's inches), else at the printer's own.
  explicit QtPrintDevice(QPrinter& printer, int dotsPerInch = 0);
  ~QtPrintDevice() override;

  // Raises PrintError when the printer cannot start a document.
  void beginDocument() override;
  // The page's paintable area in device pixels at the printer's resolution.
  Size pageSize() const override;
  // Stretched by pixel replication (no smooth transformation), sent without lossy compression.
  void drawPicture(const Rect& rect, const Bitmap& picture) override;
  // Raises PrintError when the document could not be finished.
  void endDocument() override;

 private:
  QPrinter& printer_;
  QPainter painter_;
};

}  // namespace tapestra::app
