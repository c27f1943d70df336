/*
 * Holds pictures in several pixel formats, in rows padded to 32 bits, and converts, fills and
 * scales them. The constructor checks the size and fixes the row stride, on which the later
 * offsets rest. pixel() and setPixel() translate between Color and the stored layout, and reach
 * palettised pixels through index() and setIndex(). Format changes, fills and copies build on
 * these four, with whole-row shortcuts where the formats allow. The four do no range check of
 * their own; fillRect() and copyRect() clip before calling them.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/halftone.h"

namespace tapestra {

int bitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Device:
      return 32;
    case PixelFormat::Bits1:
      return 1;
    case PixelFormat::Bits4:
      return 4;
    case PixelFormat::Bits8:
      return 8;
    case PixelFormat::Bits15:
      return 15;
    case PixelFormat::Bits16:
      return 16;
    case PixelFormat::Bits24:
      return 24;
    case PixelFormat::Bits32:
      return 32;
  }
  // Reached only by a value outside the enumeration.
  return 32;
}

bool isPalettised(PixelFormat format) {
  return format == PixelFormat::Bits1 || format == PixelFormat::Bits4 ||
         format == PixelFormat::Bits8;
}

namespace {

// Bits occupied in memory, for the stride: a 15-bit pixel takes two whole bytes although
// bitsPerPixel() reports 15.
int storageBits(PixelFormat format) {
  return format == PixelFormat::Bits15 ? 16 : bitsPerPixel(format);
}

// Repeats the top bits in the freed low bits so that the full range is reached: 31 gives 248 | 7 =
// 255, and 0 stays 0. A plain shift would leave white at 248. Expects v below 32.
std::uint8_t expand5(unsigned v) {
  return std::uint8_t((v << 3) | (v >> 2));
}
// The same for six bits: 63 gives 252 | 3 = 255.
std::uint8_t expand6(unsigned v) {
  return std::uint8_t((v << 2) | (v >> 4));
}

}  // namespace

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format) {
  if (width < 0 || height < 0) {
    throw BitmapError("Invalid bitmap size " + std::to_string(width) + " x " +
                      std::to_string(height));
  }
  // Multiplied as long long, since the product of two valid int sides can overflow int.
  if (static_cast<long long>(width) * height > kMaxBitmapPixels) {
    throw BitmapError("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is too large");
  }
  width_ = width;
  height_ = height;
  const long long rowBits = static_cast<long long>(width) * storageBits(format);
  // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
  // bytes.
  stride_ = static_cast<int>(((rowBits + 31) / 32) * 4);
  bits_.resize(static_cast<std::size_t>(stride_) * height);
}

Color Bitmap::pixel(int x, int y) const {
  const std::uint8_t* row = scanLine(y);
  switch (format_) {
    case PixelFormat::Device:
      return colorOnly(deviceRow(y)[x]);
    case PixelFormat::Bits32:
    case PixelFormat::Bits24: {
      // Bytes lie in the order blue, green, red; a fourth byte is ignored.
      const std::uint8_t* p = row + x * (format_ == PixelFormat::Bits32 ? 4 : 3);
      return rgb(p[2], p[1], p[0]);
    }
    case PixelFormat::Bits16: {
      // Built from bytes, low one first, so the result does not depend on the machine's byte
      // order.
      unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      return rgb(expand5(v >> 11), expand6((v >> 5) & 63), expand5(v & 31));
    }
    case PixelFormat::Bits15: {
      unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      // The mask on red drops the unused top bit, which the 16-bit case does not have.
      return rgb(expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31));
    }
    case PixelFormat::Bits1:
    case PixelFormat::Bits4:
    case PixelFormat::Bits8: {
      unsigned i = index(x, y);
      // An index past the end of the palette reads as black, so a short or empty palette is never
      // overrun.
      return i < palette_.size() ? colorOnly(palette_[i]) : kBlack;
    }
  }
  return kBlack;
}

void Bitmap::setPixel(int x, int y, Color c) {
  std::uint8_t* row = scanLine(y);
  const unsigned r = redOf(c), g = greenOf(c), b = blueOf(c);
  switch (format_) {
    case PixelFormat::Device:
      deviceRow(y)[x] = colorOnly(c);
      return;
    case PixelFormat::Bits32:
      row[4 * x] = std::uint8_t(b);
      row[4 * x + 1] = std::uint8_t(g);
      row[4 * x + 2] = std::uint8_t(r);
      row[4 * x + 3] = 0;
      return;
    case PixelFormat::Bits24:
      row[3 * x] = std::uint8_t(b);
      row[3 * x + 1] = std::uint8_t(g);
      row[3 * x + 2] = std::uint8_t(r);
      return;
    case PixelFormat::Bits16: {
      // The low bits are lost, so a colour may read back changed: red 200 is stored as 25 and
      // returns as 206. Storing 206 again gives 25, so repeated trips do not drift.
      unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      row[2 * x] = std::uint8_t(v);
      row[2 * x + 1] = std::uint8_t(v >> 8);
      return;
    }
    case PixelFormat::Bits15: {
      unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      row[2 * x] = std::uint8_t(v);
      row[2 * x + 1] = std::uint8_t(v >> 8);
      return;
    }
    case PixelFormat::Bits1:
    case PixelFormat::Bits4:
    case PixelFormat::Bits8:
      // Nearest entry of the bitmap's own palette.
      setIndex(x, y, unsigned(nearestColorIndex(palette_, c)));
      return;
  }
}

unsigned Bitmap::index(int x, int y) const {
  const std::uint8_t* row = scanLine(y);
  switch (format_) {
    case PixelFormat::Bits8:
      return row[x];
    case PixelFormat::Bits4:
      // The left pixel of each pair is in the high half of the byte.
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case PixelFormat::Bits1:
      // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    default:
      return 0;
  }
}

// Indices are cut to the width of the format (17 becomes 1 in 4 bits), and the neighbours sharing
// the byte are kept. Formats without a palette are left unchanged.
void Bitmap::setIndex(int x, int y, unsigned index) {
  std::uint8_t* row = scanLine(y);
  switch (format_) {
    case PixelFormat::Bits8:
      row[x] = std::uint8_t(index);
      return;
    case PixelFormat::Bits4: {
      std::uint8_t& byte = row[x >> 1];
      if (x & 1) {
        byte = std::uint8_t((byte & 0xF0) | (index & 0x0F));
      } else {
        byte = std::uint8_t((byte & 0x0F) | ((index & 0x0F) << 4));
      }
      return;
    }
    case PixelFormat::Bits1: {
      std::uint8_t& byte = row[x >> 3];
      const std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
      byte = (index & 1) ? std::uint8_t(byte | bit) : std::uint8_t(byte & ~bit);
      return;
    }
    default:
      return;
  }
}

void Bitmap::fill(Color c) {
  fillRect(*this, Rect{0, 0, width_, height_}, c);
}

// Builds the result in a second bitmap and moves it in at the end, because the old pixels and
// palette are read throughout; an exception on the way leaves this bitmap as it was.
void Bitmap::setFormat(PixelFormat format) {
  if (format == format_) return;
  Bitmap converted(width_, height_, format);
  if (isPalettised(format)) {
    // A wider palettised format can hold every index, so indices and palette are carried over
    // without any colour matching, and duplicate palette entries stay distinct.
    if (isPalettised(format_) && bitsPerPixel(format) >= bitsPerPixel(format_)) {
      converted.palette_ = palette_;
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) converted.setIndex(x, y, index(x, y));
    } else if (format == PixelFormat::Bits8) {
      // Only unpalettised pixels get here, as 1 and 4 bits to 8 took the branch above.
      const auto& halftone = halftonePalette();
      converted.palette_.assign(halftone.begin(), halftone.end());
      for (int y = 0; y < height_; ++y) {
        std::uint8_t* out = converted.scanLine(y);
        for (int x = 0; x < width_; ++x) out[x] = nearestHalftoneIndex(pixel(x, y));
      }
    } else {
      // 1 and 4 bits from richer pixels: nearest entry of a small fixed palette.
      const auto& halftone = halftonePalette();
      const std::size_t n = std::size_t(1) << bitsPerPixel(format);
      // Going to fewer bits keeps the first n entries (16 for 4 bits), and pixels using later ones
      // move to the nearest of those. The minimum guards against a palette shorter than n.
      if (isPalettised(format_)) {
        converted.palette_.assign(palette_.begin(),
                                  palette_.begin() + std::min(n, palette_.size()));
      } else {
        converted.palette_.assign(halftone.begin(), halftone.begin() + n);
      }
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) converted.setPixel(x, y, pixel(x, y));
    }
  } else {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) converted.setPixel(x, y, pixel(x, y));
  }
  *this = std::move(converted);
}

void fillRect(Bitmap& dst, Rect r, Color c) {
  const int x0 = std::max(r.left, 0), x1 = std::min(r.right, dst.width());
  const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, dst.height());
  // Also catches rectangles that are empty, inverted or wholly outside.
  if (x0 >= x1 || y0 >= y1) return;
  if (dst.format() == PixelFormat::Device) {
    // One row is filled, the others are block copies of it (black is a plain zero fill).
    const Color v = colorOnly(c);
    const std::size_t bytes = std::size_t(x1 - x0) * sizeof(Color);
    Color* first = dst.deviceRow(y0) + x0;
    if (v == 0) {
      for (int y = y0; y < y1; ++y) std::memset(dst.deviceRow(y) + x0, 0, bytes);
      return;
    }
    std::fill(first, first + (x1 - x0), v);
    // Starts below the filled row, so source and destination never overlap, as memcpy requires.
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(dst.deviceRow(y) + x0, first, bytes);
    return;
  }
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) dst.setPixel(x, y, c);
}

namespace {

// Source span of each destination index along one axis, clipped to [0, limit).
using Span = CopySpan;

// Maps destination indices from..to-1 to inclusive source ranges. Shrinking 10 to 4 gives 0-1,
// 2-4, 5-6 and 7-9, without gap or overlap; enlarging 2 to 4 gives single pixels 0, 0, 1, 1. Needs
// dstLen above zero and from no less than dstStart.
std::vector<Span> axisSpans(int dstStart, int from, int to, int dstLen, int srcStart, int srcLen,
                            int limit) {
  std::vector<Span> spans;
  spans.reserve(std::size_t(to - from));
  const bool shrinking = srcLen > dstLen;
  for (int p = from; p < to; ++p) {
    const long long i = p - dstStart;
    long long lo = srcStart + (i * srcLen) / dstLen;
    long long hi = shrinking ? srcStart + ((i + 1) * srcLen) / dstLen - 1 : lo;
    // A span wholly outside the source ends with lo above hi, for example -3 to -3 becomes 0 to
    // -3; the entry stays so that positions still match, and copyRect() skips it.
    lo = std::max<long long>(lo, 0);
    hi = std::min<long long>(hi, limit - 1);
    spans.push_back(Span{int(lo), int(hi)});
  }
  return spans;
}

}  // namespace

std::vector<CopySpan> copySpans(int dstLen, int srcLen) {
  // Keeps a zero length from reaching the division in axisSpans().
  if (dstLen <= 0 || srcLen <= 0) return {};
  return axisSpans(0, 0, dstLen, dstLen, 0, srcLen, srcLen);
}

// Clips to both bitmaps and leaves destination pixels without a source unchanged. When shrinking,
// the source pixels of a span are combined with a bitwise AND, so a thin black line on white
// survives.
void copyRect(Bitmap& dst, Rect d, const Bitmap& src, Rect s) {
  if (d.empty() || s.empty() || src.empty()) return;
  const int x0 = std::max(d.left, 0), x1 = std::min(d.right, dst.width());
  const int y0 = std::max(d.top, 0), y1 = std::min(d.bottom, dst.height());
  if (x0 >= x1 || y0 >= y1) return;
  // Taken from the unclipped rectangles, so clipping does not alter the scale.
  const int dw = d.width(), dh = d.height(), sw = s.width(), sh = s.height();
  const bool device = dst.format() == PixelFormat::Device && src.format() == PixelFormat::Device;

  // One-to-one copies between device bitmaps: whole rows, ordered so that a copy within one
  // bitmap never reads what it has already overwritten.
  if (device && dw == sw && dh == sh) {
    const int offX = s.left - d.left, offY = s.top - d.top;
    // Source x is destination x plus offX, so both limits are shifted back by it. With s.left = -2
    // and d.left = 5, offX is -7 and copying starts at x = 7, source column 0.
    const int cx0 = std::max(x0, -offX), cx1 = std::min(x1, src.width() - offX);
    const int cy0 = std::max(y0, -offY), cy1 = std::min(y1, src.height() - offY);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    const std::size_t bytes = std::size_t(cx1 - cx0) * sizeof(Color);
    // Source rows above their destination are copied bottom up, otherwise they would be
    // overwritten before being read. Overlap within one row is left to memmove.
    if (&dst == &src && offY < 0) {
      for (int y = cy1 - 1; y >= cy0; --y)
        std::memmove(dst.deviceRow(y) + cx0, src.deviceRow(y + offY) + cx0 + offX, bytes);
    } else {
      for (int y = cy0; y < cy1; ++y)
        std::memmove(dst.deviceRow(y) + cx0, src.deviceRow(y + offY) + cx0 + offX, bytes);
    }
    return;
  }

  if (&dst == &src) {
    // A scaled copy within one bitmap reads the picture as it was before the copy.
    const Bitmap before = src;
    // Recurses only once, since the source is now a different object. One-to-one copies within a
    // bitmap of another format also come this way.
    copyRect(dst, d, before, s);
    return;
  }

  const auto xs = axisSpans(d.left, x0, x1, dw, s.left, sw, src.width());
  const auto ys = axisSpans(d.top, y0, y1, dh, s.top, sh, src.height());
  for (int y = y0; y < y1; ++y) {
    const Span sy = ys[std::size_t(y - y0)];
    if (sy.lo > sy.hi) continue;
    for (int x = x0; x < x1; ++x) {
      const Span sx = xs[std::size_t(x - x0)];
      if (sx.lo > sx.hi) continue;
      // All bits set, the neutral start for the AND: a single source pixel passes through
      // unchanged.
      Color v = ~Color(0);
      if (device) {
        for (int yy = sy.lo; yy <= sy.hi; ++yy) {
          const Color* row = src.deviceRow(yy);
          for (int xx = sx.lo; xx <= sx.hi; ++xx) v &= row[xx];
        }
        dst.deviceRow(y)[x] = colorOnly(v);
      } else {
        for (int yy = sy.lo; yy <= sy.hi; ++yy)
          for (int xx = sx.lo; xx <= sx.hi; ++xx) v &= src.pixel(xx, yy);
        // A palettised destination takes the nearest palette entry to the combined colour.
        dst.setPixel(x, y, colorOnly(v));
      }
    }
  }
}

}  // namespace tapestra
