#include "print/print_destination.h"

#include "print/pdf_print_device.h"
#include "print/print_error.h"
#include "print/print_job.h"

namespace tapestra::print {

void setPaper(PrintChoice& choice, Paper paper) {
  const Sheet sheet = paperSheet(paper, false);
  choice.paperWidthPoints = sheet.widthPoints;
  choice.paperHeightPoints = sheet.heightPoints;
}

PrintOutcome runPrintJob(const Bitmap& picture, const PrintSizeModel& model,
                         const PrintChoice& choice) {
  PrintOutcome outcome;
  outcome.dotsPerInch = pdfDotsPerInch(model);
  const bool toQueue = !choice.queue.empty();
  if (!toQueue && choice.pdfFile.empty())
    throw PrintError("No file name was given for the PDF file");

  // A file's page is the whole sheet; a queue's is its paper within the printer's margins.
  std::string media;
  const Sheet sheet = toQueue ? queueSheet(choice.queue, choice.paperWidthPoints,
                                           choice.paperHeightPoints, choice.landscape, media)
                              : [&] {
                                  Sheet s{choice.paperWidthPoints, choice.paperHeightPoints};
                                  return choice.landscape ? landscapeSheet(s) : s;
                                }();
  PdfPrintDevice device(sheet, outcome.dotsPerInch);
  outcome.page = device.pageSize();

  const auto deliver = [&] {
    if (toQueue) {
      outcome.job =
          submitJob({choice.queue, choice.title, choice.copies, media, outcome.dotsPerInch},
                    device.document());
    } else {
      device.save(choice.pdfFile);
    }
  };
  try {
    outcome.rect = printPicture(device, picture, model);
  } catch (...) {
    // The job's own error is the one to report, also when handing on its page failed too.
    if (choice.deliverFailedPage) {
      try {
        deliver();
      } catch (...) {
      }
    }
    throw;
  }
  deliver();
  return outcome;
}

}  // namespace tapestra::print
