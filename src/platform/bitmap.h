#pragma once
// Bitmaps in the pixel formats the program meets: the device-dependent format that drawing
// produces (one 32-bit Color per pixel), palettised 1, 4 and 8 bits, and the direct 15, 16, 24
// and 32 bit layouts of device-independent bitmaps.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/color.h"
#include "platform/geometry.h"

namespace tapestra {

enum class PixelFormat { Device, Bits1, Bits4, Bits8, Bits15, Bits16, Bits24, Bits32 };

int bitsPerPixel(PixelFormat format);
bool isPalettised(PixelFormat format);

class BitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No bitmap may hold more pixels than this; larger requests fail with BitmapError instead of
// exhausting memory (a 1 GiB picture at 32 bits per pixel).
constexpr long long kMaxBitmapPixels = 1LL << 28;

// Storage that starts as zero bits without being written: calloc takes fresh pages from the
// system already zero, so a large picture costs no fill and its pages are touched only where
// it is drawn. Elements made without a value are left as the allocation gave them (zero).
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept {
    return true;
  }
};

class Bitmap {
 public:
  Bitmap() = default;
  // Pixels start as zero bits (black for the direct formats, palette entry 0 otherwise).
  // Throws BitmapError for negative sizes and sizes beyond kMaxBitmapPixels.
  Bitmap(int width, int height, PixelFormat format = PixelFormat::Device);

  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {width_, height_}; }
  PixelFormat format() const { return format_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  // Bytes per row; rows are padded to a multiple of 32 bits, as in device-independent bitmaps.
  int stride() const { return stride_; }

  // Rows top to bottom.
  std::uint8_t* scanLine(int y) { return bits_.data() + std::size_t(y) * stride_; }
  const std::uint8_t* scanLine(int y) const { return bits_.data() + std::size_t(y) * stride_; }
  // The Color values of a Device row.
  Color* deviceRow(int y) { return reinterpret_cast<Color*>(scanLine(y)); }
  const Color* deviceRow(int y) const { return reinterpret_cast<const Color*>(scanLine(y)); }

  // Palette of the palettised formats (at most 2^bits entries).
  std::vector<Color>& palette() { return palette_; }
  const std::vector<Color>& palette() const { return palette_; }

  // The colour of a pixel in any format (a palette index without an entry reads as black).
  Color pixel(int x, int y) const;
  // Sets a pixel of a direct format to a colour, encoded in the format's precision.
  void setPixel(int x, int y, Color c);
  // Palette index of a pixel in the palettised formats.
  unsigned index(int x, int y) const;
  void setIndex(int x, int y, unsigned index);

  // Every pixel to one colour (direct formats).
  void fill(Color c);
  // Converts the pixels to another format. Direct targets keep the colours as far as the target
  // precision allows; 8 bits (and fewer) from a direct format go through the halftone palette
  // with nearest-colour mapping; palettised to palettised keeps indexes that fit.
  void setFormat(PixelFormat format);

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::Device;
  int stride_ = 0;
  // Only ever sized once, when made (a later resize() would not zero what it adds).
  std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> bits_;
  std::vector<Color> palette_;
};

// Fills a rectangle, clipped to the bitmap (direct formats).
void fillRect(Bitmap& dst, Rect r, Color c);

// Copies the source rectangle onto the destination rectangle, scaled by pixel replication.
// Per axis: when shrinking, destination pixel x is the bitwise AND of the colour values of source
// pixels floor(x*sw/dw) .. floor((x+1)*sw/dw)-1; when growing or equal, source pixel
// floor(x*sw/dw). The AND runs over the two-dimensional span. Drawing is clipped to the
// destination; source pixels outside the source bitmap take no part (a destination pixel whose
// whole span lies outside is left as it was). Source and destination may be the same bitmap.
void copyRect(Bitmap& dst, Rect dstRect, const Bitmap& src, Rect srcRect);

// The source pixels copyRect combines into each destination pixel along one axis, for a copy of
// all `srcLen` source pixels onto all `dstLen` destination pixels: inclusive, lo > hi for none.
struct CopySpan {
  int lo;
  int hi;
};
std::vector<CopySpan> copySpans(int dstLen, int srcLen);

}  // namespace tapestra
