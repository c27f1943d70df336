#pragma once
// The one way a picture is printed, into a PDF file or to a CUPS queue: the job draws the page
// into our own PDF device at the chosen resolution, on the sheet of the chosen paper (for a
// queue, the queue's paper with its printable area), and the document is written to the file
// or submitted to the queue. The window's Print and tapestra-cli print both come here.

#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "print/cups_queues.h"
#include "print/print_size_model.h"

namespace tapestra::print {

// What the user chose for one job. Nothing else carries from one job to the next.
struct PrintChoice {
  std::string pdfFile;  // the PDF file to write, when `queue` is empty
  std::string queue;    // the CUPS queue to print on
  // The paper, portrait, in PDF points (1/72 inch).
  double paperWidthPoints = 0;
  double paperHeightPoints = 0;
  bool landscape = false;
  int copies = 1;
  std::string title;  // the job's title: the file's name
  // The ended page is handed on also when the job failed (written, or sent), as a printer
  // would have received it; otherwise a failed job leaves the file or the queue alone.
  bool deliverFailedPage = false;
};

// The paper of a choice.
void setPaper(PrintChoice& choice, Paper paper);

struct PrintOutcome {
  Rect rect;  // drawn into, in device pixels from the printable area's corner
  Size page;  // the printable area in device pixels
  int dotsPerInch = 0;
  std::optional<JobStatus> job;  // for a queue
};

// Raises PrintError (or a file's StreamError) with the message the user sees.
PrintOutcome runPrintJob(const Bitmap& picture, const PrintSizeModel& model,
                         const PrintChoice& choice);

}  // namespace tapestra::print
