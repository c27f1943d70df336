#include "platform/png_file.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"

namespace tapestra {

namespace {

constexpr int kMaxPaletteColours = 256;

using RowSource = PngRowSource;

// The colours of a picture in the order the rows first show them, with a sorted copy for lookup.
class ColourTable {
 public:
  // Returns false (and keeps the table) when the colour would be one more than 256.
  bool add(Color c) {
    auto it =
        std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<Color, std::uint8_t>{c, 0});
    if (it != sorted_.end() && it->first == c) return true;
    if (order_.size() == kMaxPaletteColours) return false;
    sorted_.insert(it, {c, std::uint8_t(order_.size())});
    order_.push_back(c);
    return true;
  }
  // The colour must have been added.
  std::uint8_t indexOf(Color c) const noexcept {
    auto it =
        std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<Color, std::uint8_t>{c, 0});
    return it->second;
  }
  const std::vector<Color>& colours() const { return order_; }

 private:
  std::vector<std::pair<Color, std::uint8_t>> sorted_;
  std::vector<Color> order_;
};

Color colourAt(const Bitmap& picture, int x, int y) noexcept {
  return picture.format() == PixelFormat::Device ? colorOnly(picture.deviceRow(y)[x])
                                                 : picture.pixel(x, y);
}

// Whether the picture has at most 256 colours; if so the table holds them all.
bool collectColours(const Bitmap& picture, ColourTable& table) {
  for (int y = 0; y < picture.height(); ++y) {
    Color last = 0;
    bool haveLast = false;
    for (int x = 0; x < picture.width(); ++x) {
      const Color c = colourAt(picture, x, y);
      // Art repeats a colour along a row; skipping the repeats keeps the scan fast.
      if (haveLast && c == last) continue;
      if (!table.add(c)) return false;
      last = c;
      haveLast = true;
    }
  }
  return true;
}

int bitDepthFor(int entries) {
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}

// Packs palette indexes of `depth` bits, the leftmost pixel in the highest bits of a byte.
void packIndex(std::uint8_t* row, int x, int depth, unsigned index) noexcept {
  if (depth == 8) {
    row[x] = std::uint8_t(index);
    return;
  }
  const int perByte = 8 / depth;
  const int shift = 8 - depth * (x % perByte + 1);
  row[x / perByte] = std::uint8_t(row[x / perByte] | (index << shift));
}

class MappedRows : public RowSource {
 public:
  MappedRows(const Bitmap& picture, const ColourTable& table, int depth)
      : picture_(picture), table_(table), depth_(depth) {}
  void fillRow(int y, std::uint8_t* row) noexcept override {
    std::memset(row, 0, (std::size_t(picture_.width()) * depth_ + 7) / 8);
    Color last = 0;
    unsigned lastIndex = 0;
    bool haveLast = false;
    for (int x = 0; x < picture_.width(); ++x) {
      const Color c = colourAt(picture_, x, y);
      if (!haveLast || c != last) {
        lastIndex = table_.indexOf(c);
        last = c;
        haveLast = true;
      }
      packIndex(row, x, depth_, lastIndex);
    }
  }

 private:
  const Bitmap& picture_;
  const ColourTable& table_;
  int depth_;
};

class IndexRows : public RowSource {
 public:
  IndexRows(const Bitmap& picture, int depth) : picture_(picture), depth_(depth) {}
  void fillRow(int y, std::uint8_t* row) noexcept override {
    std::memset(row, 0, (std::size_t(picture_.width()) * depth_ + 7) / 8);
    for (int x = 0; x < picture_.width(); ++x) packIndex(row, x, depth_, picture_.index(x, y));
  }

 private:
  const Bitmap& picture_;
  int depth_;
};

class RgbRows : public RowSource {
 public:
  explicit RgbRows(const Bitmap& picture) : picture_(picture) {}
  void fillRow(int y, std::uint8_t* row) noexcept override {
    for (int x = 0; x < picture_.width(); ++x) {
      const Color c = colourAt(picture_, x, y);
      row[3 * x] = redOf(c);
      row[3 * x + 1] = greenOf(c);
      row[3 * x + 2] = blueOf(c);
    }
  }

 private:
  const Bitmap& picture_;
};

// What the encoder needs, prepared before libpng is entered.
struct Image {
  int width = 0;
  int height = 0;
  int colourType = PNG_COLOR_TYPE_PALETTE;
  int depth = 8;
  std::vector<png_color> palette;
  PngCompression compression;
  RowSource* rows = nullptr;
  std::uint8_t* rowBuffer = nullptr;
};

// Shared with libpng's callbacks: where the bytes go and what went wrong.
struct Session {
  Stream* out = nullptr;
  std::exception_ptr streamFailure;
  char message[200] = {};
};

[[noreturn]] void onError(png_structp png, png_const_charp message) {
  auto* session = static_cast<Session*>(png_get_error_ptr(png));
  std::snprintf(session->message, sizeof session->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, std::size_t length) {
  auto* session = static_cast<Session*>(png_get_io_ptr(png));
  bool written = true;
  try {
    session->out->write(data, length);
  } catch (...) {
    session->streamFailure = std::current_exception();
    written = false;
  }
  // Raised only after the handler has ended, so no C++ frame is left by the longjmp.
  if (!written) png_error(png, "write failed");
}

void onFlush(png_structp) {}

// libpng reports errors by longjmp back to the setjmp below, so this frame holds no object with
// a destructor and everything it touches lives in the caller. Returns false on failure, with the
// reason in the session.
bool encode(const Image& image, Session& session) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, onError, onWarning);
  if (!png) {
    std::snprintf(session.message, sizeof session.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(session.message, sizeof session.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &session, onWrite, onFlush);
  png_set_compression_level(png, image.compression.level);
  png_set_compression_strategy(png, image.compression.strategy);
  // Filters rarely help palette indexes; adaptive filtering is what shrinks RGB rows.
  const bool palette = image.colourType == PNG_COLOR_TYPE_PALETTE;
  png_set_filter(png, PNG_FILTER_TYPE_BASE, palette ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.depth,
               image.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (palette) png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    image.rows->fillRow(y, image.rowBuffer);
    png_write_row(png, image.rowBuffer);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

png_color toPng(Color c) {
  return png_color{redOf(c), greenOf(c), blueOf(c)};
}

void writeImage(Image& image, RowSource& rows, Stream& out) {
  const int channels = image.colourType == PNG_COLOR_TYPE_PALETTE ? 1 : 3;
  std::vector<std::uint8_t> buffer((std::size_t(image.width) * channels * image.depth + 7) / 8);
  image.rows = &rows;
  image.rowBuffer = buffer.data();
  Session session;
  session.out = &out;
  if (encode(image, session)) return;
  if (session.streamFailure) std::rethrow_exception(session.streamFailure);
  throw PngError(std::string("PNG encoder: ") + session.message);
}

// Shared with the reader's callbacks: where the bytes come from, the pixels, what went wrong.
struct ReadSession {
  Stream* in = nullptr;
  long long maxPixels = 0;
  std::exception_ptr streamFailure;
  char message[200] = {};
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<std::uint8_t> pixels;  // 3 bytes per pixel, rows top to bottom
  std::vector<png_bytep> rows;

  // Called between libpng's calls; reports failure instead of throwing through them.
  bool allocate() noexcept {
    try {
      pixels.assign(std::size_t(width) * height * 3, 0);
      rows.resize(height);
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + std::size_t(y) * width * 3;
      return true;
    } catch (...) {
      std::snprintf(message, sizeof message, "out of memory");
      return false;
    }
  }
};

[[noreturn]] void onReadError(png_structp png, png_const_charp message) {
  auto* session = static_cast<ReadSession*>(png_get_error_ptr(png));
  std::snprintf(session->message, sizeof session->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void onRead(png_structp png, png_bytep data, std::size_t length) {
  auto* session = static_cast<ReadSession*>(png_get_io_ptr(png));
  bool complete = false;
  try {
    complete = session->in->read(data, length) == length;
  } catch (...) {
    session->streamFailure = std::current_exception();
  }
  if (!complete) png_error(png, session->streamFailure ? "read failed" : "file is cut short");
}

// As encode(): this frame holds no object with a destructor, since libpng leaves it by longjmp.
bool decode(ReadSession& session) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, onReadError, onWarning);
  if (!png) {
    std::snprintf(session.message, sizeof session.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(session.message, sizeof session.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &session, onRead);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // A fuzzer cannot forge checksums: without this it never gets past the first chunk it changes.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  session.width = png_get_image_width(png, info);
  session.height = png_get_image_height(png, info);
  if (session.width == 0 || session.height == 0 ||
      (long long)session.width * session.height > session.maxPixels) {
    std::snprintf(session.message, sizeof session.message, "picture of %u x %u pixels refused",
                  unsigned(session.width), unsigned(session.height));
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Every colour type becomes 8-bit RGB without alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(session.width) * 3) {
    std::snprintf(session.message, sizeof session.message, "unexpected row layout");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (!session.allocate()) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_image(png, session.rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

Bitmap readPng(Stream& in, long long maxPixels) {
  ReadSession session;
  session.in = &in;
  session.maxPixels = std::min(maxPixels, kMaxBitmapPixels);
  if (!decode(session)) {
    if (session.streamFailure) std::rethrow_exception(session.streamFailure);
    throw PngError(std::string("Not a readable PNG picture: ") + session.message);
  }
  Bitmap picture(int(session.width), int(session.height));
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* src = session.rows[std::size_t(y)];
    Color* dst = picture.deviceRow(y);
    for (int x = 0; x < picture.width(); ++x)
      dst[x] = rgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
  }
  return picture;
}

Bitmap readPngFile(const std::string& path, long long maxPixels) {
  FileStream in(path, FileStream::Mode::Read);
  return readPng(in, maxPixels);
}

void writePng(const Bitmap& picture, Stream& out) {
  if (picture.empty()) throw PngError("Cannot write an empty picture as PNG");
  Image image;
  image.width = picture.width();
  image.height = picture.height();

  if (isPalettised(picture.format())) {
    // An index without a palette entry reads as black, so the palette grows by black entries
    // until every index in the picture has one.
    const int formatEntries = 1 << bitsPerPixel(picture.format());
    unsigned highest = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) highest = std::max(highest, picture.index(x, y));
    const int entries =
        std::min(formatEntries, std::max(int(picture.palette().size()), int(highest) + 1));
    for (int i = 0; i < entries; ++i)
      image.palette.push_back(
          toPng(std::size_t(i) < picture.palette().size() ? picture.palette()[i] : kBlack));
    image.depth = bitDepthFor(entries);
    IndexRows rows(picture, image.depth);
    writeImage(image, rows, out);
    return;
  }

  ColourTable table;
  if (collectColours(picture, table)) {
    for (Color c : table.colours()) image.palette.push_back(toPng(c));
    image.depth = bitDepthFor(int(table.colours().size()));
    MappedRows rows(picture, table, image.depth);
    writeImage(image, rows, out);
    return;
  }
  image.colourType = PNG_COLOR_TYPE_RGB;
  image.depth = 8;
  RgbRows rows(picture);
  writeImage(image, rows, out);
}

void writePngRows(const PngLayout& layout, PngRowSource& rows, Stream& out) {
  if (layout.width < 1 || layout.height < 1) throw PngError("Cannot write an empty picture as PNG");
  if (layout.palette.size() > std::size_t(kMaxPaletteColours))
    throw PngError("A palette PNG holds at most 256 colours");
  Image image;
  image.width = layout.width;
  image.height = layout.height;
  image.compression = layout.compression;
  if (layout.palette.empty()) {
    image.colourType = PNG_COLOR_TYPE_RGB;
    image.depth = 8;
  } else {
    for (Color c : layout.palette) image.palette.push_back(toPng(c));
    image.depth = layout.bitDepth;
  }
  writeImage(image, rows, out);
}

void writePngFile(const Bitmap& picture, const std::string& path, AtomicFile::Links links) {
  if (picture.empty()) throw PngError("Cannot write an empty picture as PNG");
  // Unnamed while it is written (PNG pages are many new files of one folder; a killed writer
  // leaves none of them behind).
  AtomicFile file(path, AtomicFile::Temporary::Unnamed, links);
  writePng(picture, file.stream());
  file.commit();
}

}  // namespace tapestra
