#pragma once
// A printer that writes a one-page PDF file: the page is A4 or Letter, portrait or landscape,
// its printable area the whole sheet at a chosen resolution in device pixels. Each picture
// drawn becomes a Flate-compressed RGB image placed at its rectangle, drawn without
// interpolation. Ending the document finishes the file in memory; save() writes it through a
// temporary file, so a failed write leaves an existing file as it was, and a caller whose job
// failed can keep the empty page a printer would have received off the disk.

#include <cstdint>
#include <string>
#include <vector>

#include "print/print_device.h"

namespace tapestra::print {

enum class Paper { A4, Letter };

class PdfPrintDevice : public PrintDevice {
 public:
  // Raises PrintError for a resolution outside 1 .. 10000 pixels per inch.
  PdfPrintDevice(Paper paper, bool landscape, int dotsPerInch = 600);

  void beginDocument() override;
  Size pageSize() const override;
  void drawPicture(const Rect& rect, const Bitmap& picture) override;
  void endDocument() override;

  // The bytes of the last document ended (empty before).
  const std::vector<std::uint8_t>& document() const { return document_; }
  // Writes document() to `path`; raises StreamError when it cannot.
  void save(const std::string& path) const;

  // The sheet in PDF points (1/72 inch).
  double pageWidthPoints() const { return widthPoints_; }
  double pageHeightPoints() const { return heightPoints_; }

 private:
  struct Image {
    Rect rect;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> deflated;  // RGB rows, top to bottom
  };

  int dpi_;
  double widthPoints_;
  double heightPoints_;
  bool open_ = false;
  std::vector<Image> images_;
  std::vector<std::uint8_t> document_;
};

}  // namespace tapestra::print
