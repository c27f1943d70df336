#pragma once
// The print job's choices from a Qt printer: the print and setup dialogs fill the printer
// object (the CUPS queue or a PDF file, the paper, the orientation, the copies), and each job
// reads them afresh from it. Nothing is drawn on the Qt printer: every job draws into our own
// PDF device and goes the one way print::runPrintJob takes.

#include <QList>
#include <QPrinter>
#include <QString>

#include "print/print_destination.h"

namespace tapestra::app {

// The process-wide current printer: the print and setup dialogs change it, every job reads it.
QPrinter& currentPrinter();

// The printer's queue, or its PDF file when the output format is PDF (print to file); its paper
// (from the size as the paper is defined, millimetres for A4 and inches for Letter, so that no
// rounding to whole points moves the sheet's edge), its orientation and copies. Raises
// PrintError when neither a queue nor a file was chosen.
print::PrintChoice printChoiceFor(const QPrinter& printer, const QString& title);

// The resolutions of the printer's queue, for the dialog's lists; none for a PDF file.
QList<int> printerResolutions(QPrinter& printer);

}  // namespace tapestra::app
