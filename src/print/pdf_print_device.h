#pragma once
// A printer that writes a one-page PDF document: the page is a sheet of paper (A4 or Letter,
// portrait or landscape, or a printer's own) and its printable area, within the sheet's
// margins, at a chosen resolution in device pixels. Each picture
// drawn becomes a Flate-compressed RGB image placed at its rectangle, drawn without
// interpolation. Ending the document finishes the file in memory; save() writes it through a
// temporary file, so a failed write leaves an existing file as it was, and a caller whose job
// failed can keep the empty page a printer would have received off the disk.

#include <cstdint>
#include <string>
#include <vector>

#include "print/print_device.h"
#include "print/print_size_model.h"

namespace tapestra::print {

enum class Paper { A4, Letter };

// A sheet of paper and the margins around its printable area, in PDF points (1/72 inch).
struct Sheet {
  double widthPoints = 0;
  double heightPoints = 0;
  double leftPoints = 0;
  double topPoints = 0;
  double rightPoints = 0;
  double bottomPoints = 0;
};

// The whole sheet of A4 or Letter as the printable area, turned for landscape.
Sheet paperSheet(Paper paper, bool landscape);
// A portrait sheet turned for landscape as a printer turns the page: a quarter turn
// counter-clockwise, so the page's top lies along the sheet's left edge.
Sheet landscapeSheet(const Sheet& portrait);

// The resolution a PDF file is written at when no other is asked for.
inline constexpr int kDefaultPdfDotsPerInch = 600;

// The device resolution for a PDF of the dialog's picture: the chosen X resolution, so that
// the pixel counts the dialog computed print at its size in inches; kDefaultPdfDotsPerInch when
// the chosen text is not a whole number from 1 to 10000 (the job then prints as the dialog's
// pixel fields say, or fails as they make it fail).
int pdfDotsPerInch(const PrintSizeModel& model);

class PdfPrintDevice : public PrintDevice {
 public:
  // Raises PrintError for a resolution outside 1 .. 10000 pixels per inch.
  PdfPrintDevice(Paper paper, bool landscape, int dotsPerInch = kDefaultPdfDotsPerInch);
  // Any sheet, given in PDF points (1/72 inch) as it stands; raises PrintError for a sheet
  // without area or larger than 200 inches.
  PdfPrintDevice(double widthPoints, double heightPoints, int dotsPerInch);
  // A sheet with margins: the printable area is what lies within them, and the job's origin is
  // its top-left corner. Raises PrintError as above, and for margins that leave no area.
  PdfPrintDevice(const Sheet& sheet, int dotsPerInch);

  void beginDocument() override;
  Size pageSize() const override;
  void drawPicture(const Rect& rect, const Bitmap& picture) override;
  void endDocument() override;

  // The bytes of the last document ended (empty before).
  const std::vector<std::uint8_t>& document() const { return document_; }
  // Writes document() to `path`; raises StreamError when it cannot.
  void save(const std::string& path) const;

  // The sheet in PDF points (1/72 inch).
  double pageWidthPoints() const { return sheet_.widthPoints; }
  double pageHeightPoints() const { return sheet_.heightPoints; }
  const Sheet& sheet() const { return sheet_; }
  int dotsPerInch() const { return dpi_; }

 private:
  struct Image {
    Rect rect;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> deflated;  // RGB rows, top to bottom
  };

  int dpi_;
  Sheet sheet_;
  bool open_ = false;
  std::vector<Image> images_;
  std::vector<std::uint8_t> document_;
};

}  // namespace tapestra::print
