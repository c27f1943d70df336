/*
 * Collects pictures for one page and turns them into a complete PDF held in memory. A document
 * runs from beginDocument through any number of drawPicture calls to endDocument; drawing or
 * ending without an open document raises std::logic_error. drawPicture compresses its picture at
 * once and keeps it with its pixel rectangle, and endDocument converts the rectangles to points
 * and writes the objects through PdfWriter. save() copies the bytes of the last ended document to
 * a file.
 */
#include "print/pdf_print_device.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/atomic_file.h"
#include "print/print_error.h"

namespace tapestra::print {

namespace {

constexpr double kPointsPerInch = 72.0;

// Feeds zlib one RGB row at a time, so only a single uncompressed row exists beside the picture.
// The row buffer is reused, which works because pump returns only after deflate has taken the
// whole row.
std::vector<unsigned char> deflateRgb(const Bitmap& picture) {
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw PrintError("Out of memory");
  std::vector<unsigned char> out;
  std::vector<unsigned char> row(std::size_t(picture.width()) * 3);
  unsigned char buffer[1 << 15];
  const auto pump = [&](int flush) {
    // A completely filled buffer means that deflate may hold more output, so it is called again
    // until it leaves some room.
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  };
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Color c = picture.pixel(x, y);
      row[std::size_t(x) * 3] = redOf(c);
      row[std::size_t(x) * 3 + 1] = greenOf(c);
      row[std::size_t(x) * 3 + 2] = blueOf(c);
    }
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    pump(Z_NO_FLUSH);
  }
  // Z_FINISH flushes what zlib still holds and writes the stream's trailer; without it the image
  // data would be cut short.
  pump(Z_FINISH);
  deflateEnd(&z);
  return out;
}

// Independent of the C locale, which a window program may have set.
std::string number(double v) {
  // Fixed notation because PDF numbers have no exponent form. The A4 width of 595.27559 points
  // becomes "595.2756".
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  return std::string(buf, r.ptr);
}

// Counts the bytes it passes on, because the cross-reference table at the end needs each object's
// byte offset. Everything in the document must go through text() or bytes(), or the later offsets
// would be wrong.
class PdfWriter {
 public:
  explicit PdfWriter(Stream& out) : out_(out) {}
  void text(const std::string& s) { bytes(s.data(), s.size()); }
  void bytes(const void* data, std::size_t n) {
    out_.write(data, n);
    offset_ += n;
  }
  // Objects are numbered in the order they begin.
  void beginObject() {
    // Taken before the header is written, as the table must point at the object number itself.
    offsets_.push_back(offset_);
    text(std::to_string(offsets_.size()) + " 0 obj\n");
  }
  void endObject() { text("endobj\n"); }
  void finish(int root) {
    const std::size_t xref = offset_;
    // Entry 0 is the head of the free list and has no object, so the count and /Size are one more
    // than the objects: a page with one picture has five objects and "0 6".
    text("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
    for (std::size_t o : offsets_) {
      char line[32];
      // Each entry must be exactly 20 bytes, including the space before the newline, since readers
      // find entries by multiplication.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
      text(line);
    }
    text("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
         std::to_string(root) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  }

 private:
  Stream& out_;
  std::size_t offset_ = 0;
  std::vector<std::size_t> offsets_;
};

}  // namespace

int pdfDotsPerInch(const PrintSizeModel& model) {
  const std::string& text = model.text(Field::ResolutionX);
  int dpi = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
  // from_chars stops at the first character that is no digit, so the comparison with the end
  // refuses "300dpi", which would otherwise pass as 300.
  if (error != std::errc() || end != text.data() + text.size() || dpi < 1 || dpi > 10000)
    return kDefaultPdfDotsPerInch;
  return dpi;
}

namespace {

// Runs in the constructor's initialiser list, so dpi_ is never zero when endDocument divides by
// it.
int checkedResolution(int dotsPerInch) {
  if (dotsPerInch < 1 || dotsPerInch > 10000) {
    throw PrintError("Device resolution out of range: " + std::to_string(dotsPerInch));
  }
  return dotsPerInch;
}

}  // namespace

Sheet paperSheet(Paper paper, bool landscape) {
  Sheet sheet;
  if (paper == Paper::A4) {
    sheet.widthPoints = 210 / 25.4 * kPointsPerInch;
    sheet.heightPoints = 297 / 25.4 * kPointsPerInch;
  } else {
    sheet.widthPoints = 8.5 * kPointsPerInch;
    sheet.heightPoints = 11 * kPointsPerInch;
  }
  return landscape ? landscapeSheet(sheet) : sheet;
}

// Width and height change places and each margin moves with its edge: portrait margins of 18 left
// and 36 bottom become 18 top and 36 left.
Sheet landscapeSheet(const Sheet& portrait) {
  Sheet s;
  s.widthPoints = portrait.heightPoints;
  s.heightPoints = portrait.widthPoints;
  s.topPoints = portrait.leftPoints;
  s.rightPoints = portrait.topPoints;
  s.bottomPoints = portrait.rightPoints;
  s.leftPoints = portrait.bottomPoints;
  return s;
}

PdfPrintDevice::PdfPrintDevice(double widthPoints, double heightPoints, int dotsPerInch)
    : PdfPrintDevice(Sheet{widthPoints, heightPoints}, dotsPerInch) {}

PdfPrintDevice::PdfPrintDevice(const Sheet& sheet, int dotsPerInch)
    : dpi_(checkedResolution(dotsPerInch)), sheet_(sheet) {
  constexpr double kLargest = 200 * kPointsPerInch;
  // Phrased as the negation of what is allowed, so that a NaN size, for which every comparison is
  // false, is refused too.
  if (!(sheet.widthPoints >= 1 && sheet.heightPoints >= 1 && sheet.widthPoints <= kLargest &&
        sheet.heightPoints <= kLargest))
    throw PrintError("The paper size is not one a PDF page can have");
  const bool marginsFit = sheet.leftPoints >= 0 && sheet.topPoints >= 0 && sheet.rightPoints >= 0 &&
                          sheet.bottomPoints >= 0 &&
                          sheet.leftPoints + sheet.rightPoints < sheet.widthPoints &&
                          sheet.topPoints + sheet.bottomPoints < sheet.heightPoints;
  if (!marginsFit) throw PrintError("The paper's margins leave no printable area");
}

PdfPrintDevice::PdfPrintDevice(Paper paper, bool landscape, int dotsPerInch)
    : PdfPrintDevice(paperSheet(paper, landscape), dotsPerInch) {}

// Pictures of a document that was never ended are dropped. The bytes of the last ended document
// stay available until the next endDocument replaces them.
void PdfPrintDevice::beginDocument() {
  images_.clear();
  open_ = true;
}

Size PdfPrintDevice::pageSize() const {
  // Whole device pixels that lie on the sheet.
  const auto pixels = [&](double points) {
    // Rounds down so that no pixel reaches past the area: A4 at 600 dpi is 4960.63 pixels wide and
    // gives 4960. The small addend keeps a size that is a whole number of pixels from losing one
    // to floating-point error.
    return static_cast<int>(std::floor(points / kPointsPerInch * dpi_ + 1e-9));
  };
  return {pixels(sheet_.widthPoints - sheet_.leftPoints - sheet_.rightPoints),
          pixels(sheet_.heightPoints - sheet_.topPoints - sheet_.bottomPoints)};
}

void PdfPrintDevice::drawPicture(const Rect& rect, const Bitmap& picture) {
  if (!open_) throw std::logic_error("drawPicture outside a document");
  // An empty rectangle or picture draws nothing, as a zero-sized stretch does.
  if (picture.empty() || rect.right == rect.left || rect.bottom == rect.top) return;
  // Compressed now, so the picture need not outlive the call. The order of the list is the
  // painting order: a later picture covers an earlier one.
  images_.push_back({rect, picture.width(), picture.height(), deflateRgb(picture)});
}

void PdfPrintDevice::endDocument() {
  if (!open_) throw std::logic_error("endDocument without a document");
  // Closed before the work starts, so a failure below leaves no open document, and the next one
  // begins with an empty list.
  open_ = false;
  const std::vector<Image> images = std::move(images_);
  images_.clear();

  // Device pixels from the top-left corner of the printable area to PDF points from the
  // sheet's bottom-left corner.
  const double scale = kPointsPerInch / dpi_;
  const double top = sheet_.heightPoints - sheet_.topPoints;
  std::string content;
  // PDF draws an image as a unit square, which the matrix scales and moves; y counts upwards, so
  // the origin is the rectangle's bottom edge. At 600 dpi on A4 without margins, a rectangle from
  // 0,0 to 600,300 is 72 by 36 points at x 0, y 805.8898.
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Rect& r = images[i].rect;
    // A negative extent mirrors the picture, as a stretched copy does.
    content += "q " + number((r.right - r.left) * scale) + " 0 0 " +
               number((r.bottom - r.top) * scale) + " " +
               number(sheet_.leftPoints + r.left * scale) + " " + number(top - r.bottom * scale) +
               " cm /Im" + std::to_string(i) + " Do Q\n";
  }

  MemoryStream out;
  PdfWriter pdf(out);
  // The bytes above 127 in the second line mark the file as binary for programs that would
  // otherwise treat it as text.
  pdf.text("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  // 1 catalogue, 2 pages, 3 page, 4 content, 5.. images.
  pdf.beginObject();
  pdf.text("<< /Type /Catalog /Pages 2 0 R >>\n");
  pdf.endObject();
  pdf.beginObject();
  pdf.text("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n");
  pdf.endObject();
  pdf.beginObject();
  std::string resources;
  // The names must match those in the content stream, and 5 + i holds only while the images are
  // written in list order right after the four fixed objects.
  for (std::size_t i = 0; i < images.size(); ++i) {
    resources += " /Im" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
  }
  pdf.text("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(sheet_.widthPoints) + " " +
           number(sheet_.heightPoints) + "] /Resources << /XObject <<" + resources +
           " >> >> /Contents 4 0 R >>\n");
  pdf.endObject();
  pdf.beginObject();
  // The content ends with its own newline, which /Length includes; for an image, the newline
  // before endstream is extra and not counted.
  pdf.text("<< /Length " + std::to_string(content.size()) + " >>\nstream\n");
  pdf.text(content);
  pdf.text("endstream\n");
  pdf.endObject();
  for (const Image& image : images) {
    pdf.beginObject();
    pdf.text("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) +
             " /Height " + std::to_string(image.height) +
             " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate false"
             " /Filter /FlateDecode /Length " +
             std::to_string(image.deflated.size()) + " >>\nstream\n");
    pdf.bytes(image.deflated.data(), image.deflated.size());
    pdf.text("\nendstream\n");
    pdf.endObject();
  }
  // The catalogue was begun first, so the root is object 1.
  pdf.finish(1);
  document_ = out.data();
}

void PdfPrintDevice::save(const std::string& path) const {
  AtomicFile file(path);
  file.stream().write(document_.data(), document_.size());
  file.commit();
}

}  // namespace tapestra::print
