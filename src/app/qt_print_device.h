#pragma once
// The print job's device on a Qt printer: a system printer through CUPS, or a PDF file when the
// printer's output format is PDF (print to file).

#include <QPainter>
#include <QPrinter>

#include "print/print_device.h"

namespace tapestra::app {

// The process-wide current printer: the print and setup dialogs change it, every job uses it.
QPrinter& currentPrinter();

class QtPrintDevice : public print::PrintDevice {
 public:
  explicit QtPrintDevice(QPrinter& printer) : printer_(printer) {}
  ~QtPrintDevice() override;

  // Raises PrintError when the printer cannot start a document.
  void beginDocument() override;
  // The page's paintable area in device pixels at the printer's resolution.
  Size pageSize() const override;
  // Stretched by pixel replication (no smooth transformation).
  void drawPicture(const Rect& rect, const Bitmap& picture) override;
  // Raises PrintError when the document could not be finished.
  void endDocument() override;

 private:
  QPrinter& printer_;
  QPainter painter_;
};

}  // namespace tapestra::app
