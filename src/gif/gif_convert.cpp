// Assign of a GifSubImage from a platform Bitmap: exact colours for Device pictures, the
// bitmap's own palette and indexes for 1, 4 and 8 bits, the halftone palette for the rest.

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gif/device_indexer.h"
#include "gif/gif_image.h"

namespace tapestra::gif {

namespace {

const char* const kConverting = "Converting...";

// The device-independent bitmap the palettised path reads: a colour table of (blue, green,
// red, reserved) entries with its declared count, and rows padded to 32 bits, bottom row first.
struct TemporaryDib {
  int bitsPerPixel = 8;
  int colorsUsed = 0;  // 0: 2^bitsPerPixel
  std::vector<std::uint8_t> colorTable;
  std::size_t stride = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;

  const std::uint8_t* imageRow(int r) const {
    return bits.data() + std::size_t(height - 1 - r) * stride;
  }
};

TemporaryDib makeDib(const Bitmap& copy) {
  TemporaryDib dib;
  dib.bitsPerPixel = bitsPerPixel(copy.format());
  const int slots = 1 << dib.bitsPerPixel;
  const auto& palette = copy.palette();
  dib.colorsUsed = palette.size() >= std::size_t(slots) ? 0 : int(palette.size());
  dib.colorTable.assign(std::size_t(slots) * 4, 0);
  for (int i = 0; i < slots && std::size_t(i) < palette.size(); ++i) {
    dib.colorTable[std::size_t(4 * i)] = blueOf(palette[std::size_t(i)]);
    dib.colorTable[std::size_t(4 * i + 1)] = greenOf(palette[std::size_t(i)]);
    dib.colorTable[std::size_t(4 * i + 2)] = redOf(palette[std::size_t(i)]);
  }
  dib.stride = std::size_t(copy.stride());
  dib.height = copy.height();
  try {
    dib.bits.resize(dib.stride * std::size_t(dib.height));
  } catch (const std::bad_alloc&) {
    throw GIFException("Failed to allocate memory for GIF DIB");
  }
  for (int y = 0; y < copy.height(); ++y) {
    const std::uint8_t* src = copy.scanLine(y);
    std::copy(src, src + dib.stride,
              dib.bits.begin() + std::ptrdiff_t(dib.stride) * (dib.height - 1 - y));
  }
  return dib;
}

}  // namespace

void GifSubImage::ConvertProgress(ProgressStage stage, int percent) {
  if (GifImage* image = Image()) image->Progress(this, stage, percent, false, kConverting);
}

void GifSubImage::Assign(const Bitmap& source, bool keepCopy) {
  Clear();
  if (source.empty()) return;
  // Width and height are 16 bits on file; refuse before any work.
  if (source.width() > kMaxGifSide || source.height() > kMaxGifSide)
    throw GIFException("Picture of " + std::to_string(source.width()) + " x " +
                       std::to_string(source.height()) +
                       " pixels is too large for a GIF file (at most 65535 x 65535)");
  const bool direct = source.format() != PixelFormat::Device && !isPalettised(source.format());
  // The pixels converted: the copy, or the source itself when no copy is wanted or needed.
  const Bitmap* pixels = &source;
  if (keepCopy || direct) {
    bitmap_ = std::make_unique<Bitmap>(source);
    if (direct) bitmap_->setFormat(PixelFormat::Bits8);
    pixels = bitmap_.get();
  }
  ImageDescriptor.Width = std::uint16_t(pixels->width());
  ImageDescriptor.Height = std::uint16_t(pixels->height());
  const bool device = pixels->format() == PixelFormat::Device;
  NewImage();
  ConvertProgress(ProgressStage::Starting, 0);
  try {
    if (device) {
      AssignDevice(*pixels);
    } else {
      AssignPalettised(*pixels);
    }
  } catch (...) {
    ConvertProgress(ProgressStage::Ending, 0);
    throw;
  }
  ConvertProgress(ProgressStage::Ending, 100);
}

void GifSubImage::Assign(IndexedPicture& source) {
  Clear();
  if (source.width <= 0 || source.height <= 0) return;
  ImageDescriptor.Width = std::uint16_t(source.width);
  ImageDescriptor.Height = std::uint16_t(source.height);
  ConvertProgress(ProgressStage::Starting, 0);
  // The colours go in as the conversion added them, so the table is the same.
  for (const Color c : source.colors) localColorTable_.Add(c);
  data_ = std::move(source.indexes);
  dataSize_ = std::size_t(source.width) * std::size_t(source.height);
  ConvertProgress(ProgressStage::Ending, 100);
}

void GifSubImage::ReturnData(IndexedPicture& source) {
  if (!data_) return;
  source.indexes = std::move(data_);
  dataSize_ = 0;
}

DeviceIndexer::DeviceIndexer(GifColorMap& table) : table_(table) {
  for (Slot& s : slots_) s = Slot{kEmpty, 0};
}

std::uint8_t DeviceIndexer::lookup(Color c) {
  unsigned h = slotOf(c);
  if (slots_[h].color != c) [[unlikely]] {
    while (slots_[h].color != c && slots_[h].color != kEmpty) h = (h + 1) & 1023;
    if (slots_[h].color == kEmpty) slots_[h] = Slot{c, std::uint8_t(table_.Add(c))};
  }
  return slots_[h].index;
}

namespace {

constexpr std::uint64_t kAllBytes = ~std::uint64_t(0);
constexpr std::uint64_t kEachByte = 0x0101010101010101u;

// Byte k of isA (isB) is 0xFF where pixel k of the eight, top byte dropped, equals a (b).
inline void matchGroup(const Color* p, Color a, Color b, std::uint64_t& isA, std::uint64_t& isB) {
#if defined(__SSE2__)
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i lo = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), colour);
  const __m128i hi =
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), colour);
  const __m128i va = _mm_set1_epi32(int(a)), vb = _mm_set1_epi32(int(b));
  const __m128i ea = _mm_packs_epi32(_mm_cmpeq_epi32(lo, va), _mm_cmpeq_epi32(hi, va));
  const __m128i eb = _mm_packs_epi32(_mm_cmpeq_epi32(lo, vb), _mm_cmpeq_epi32(hi, vb));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&isA), _mm_packs_epi16(ea, ea));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&isB), _mm_packs_epi16(eb, eb));
#else
  isA = isB = 0;
  for (int k = 0; k < 8; ++k) {
    const Color c = colorOnly(p[k]);
    isA |= std::uint64_t(c == a ? 0xFF : 0) << (8 * k);
    isB |= std::uint64_t(c == b ? 0xFF : 0) << (8 * k);
  }
#endif
}

}  // namespace

void DeviceIndexer::convert(const Color* pixels, std::size_t count, std::uint8_t* out) {
  // A group of eight pixels of a page mostly holds one or two colours (blank cells, a glyph's
  // foreground and background): it is compared against the last two colours met and gets
  // their indexes by a blend. A group with a third colour goes through the hash pixel by pixel.
  // Colours are always added in order of first occurrence, so the table is as with plain Add.
  constexpr std::size_t kGroup = 8;
  if (count == 0) return;
  if (!started_) {
    started_ = true;
    colorA_ = colorB_ = colorOnly(pixels[0]);
    indexA_ = indexB_ = lookup(colorA_);
  }
  std::size_t i = 0;
  {
    for (; i + kGroup <= count; i += kGroup) {
      std::uint64_t isA, isB;
      matchGroup(pixels + i, colorA_, colorB_, isA, isB);
      if ((isA | isB) != kAllBytes) {
        // A new pair: the group's first colour and the old second one, which is often the
        // background that stays; else the group's first other colour.
        const Color a = colorOnly(pixels[i]);
        Color b = colorB_;
        matchGroup(pixels + i, a, b, isA, isB);
        if ((isA | isB) != kAllBytes) {
          b = colorOnly(pixels[i + std::size_t(std::countr_zero(~isA) / 8)]);
          matchGroup(pixels + i, a, b, isA, isB);
        }
        // Added in order of first occurrence: a is the group's first pixel.
        colorA_ = a;
        indexA_ = lookup(a);
        if ((isA | isB) != kAllBytes) {
          for (std::size_t k = 0; k < kGroup; ++k) out[i + k] = lookup(colorOnly(pixels[i + k]));
          colorB_ = b;
          indexB_ = lookup(b);
          continue;
        }
        colorB_ = b;
        indexB_ = lookup(b);
      }
      const std::uint64_t bytes = (isA & (indexA_ * kEachByte)) | (~isA & (indexB_ * kEachByte));
      std::memcpy(out + i, &bytes, 8);
    }
  }
  for (; i < count; ++i) out[i] = lookup(colorOnly(pixels[i]));
}

void GifSubImage::AssignDevice(const Bitmap& copy) {
  const int width = Width(), height = Height();
  DeviceIndexer indexer(localColorTable_);
  std::uint8_t* out = data_.get();
  // Rows lie back to back (32-bit pixels need no padding), so the rows between two progress
  // reports are converted as one span and runs go on across row ends.
  const bool contiguous = copy.stride() == 4 * width;
  for (int y = 0; y < height; y += 32) {
    ConvertProgress(ProgressStage::Running, int(std::int64_t(y) * 100 / height));
    const int rows = std::min(32, height - y);
    if (contiguous) {
      indexer.convert(copy.deviceRow(y), std::size_t(rows) * std::size_t(width), out);
      out += std::size_t(rows) * std::size_t(width);
    } else {
      for (int r = 0; r < rows; ++r, out += width)
        indexer.convert(copy.deviceRow(y + r), std::size_t(width), out);
    }
  }
}

void GifSubImage::AssignPalettised(const Bitmap& copy) {
  const TemporaryDib dib = makeDib(copy);
  const int n = dib.colorsUsed != 0 ? dib.colorsUsed : 1 << dib.bitsPerPixel;
  // May drop the copy (a palettised rendering); the pixels come from the DIB.
  localColorTable_.ImportDIBColors(dib.colorTable.data(), n);
  const int width = Width(), height = Height();
  std::uint8_t* out = data_.get();
  for (int r = 0; r < height; ++r) {
    if (r % 32 == 0) ConvertProgress(ProgressStage::Running, int(std::int64_t(r) * 100 / height));
    const std::uint8_t* row = dib.imageRow(r);
    switch (dib.bitsPerPixel) {
      case 8:
        std::copy(row, row + width, out);
        break;
      case 4:
        for (int x = 0; x < width; ++x)
          out[x] = (x & 1) ? (row[x >> 1] & 0x0F) : std::uint8_t(row[x >> 1] >> 4);
        break;
      default:
        for (int x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    }
    out += width;
  }
}

}  // namespace tapestra::gif
