// Assign of a TGIFSubImage from a platform Bitmap: exact colours for Device pictures, the
// bitmap's own palette and indexes for 1, 4 and 8 bits, the halftone palette for the rest.

#include <new>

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

void TGIFSubImage::ConvertProgress(TProgressStage stage, int percent) {
  if (TGIFImage* image = Image()) image->Progress(this, stage, percent, false, kConverting);
}

void TGIFSubImage::Assign(const Bitmap& source) {
  Clear();
  if (source.empty()) return;
  // Width and height are 16 bits on file; refuse before any work.
  if (source.width() > kMaxGifSide || source.height() > kMaxGifSide)
    throw GIFException("Picture of " + std::to_string(source.width()) + " x " +
                       std::to_string(source.height()) +
                       " pixels is too large for a GIF file (at most 65535 x 65535)");
  bitmap_ = std::make_unique<Bitmap>(source);
  if (bitmap_->format() != PixelFormat::Device && !isPalettised(bitmap_->format()))
    bitmap_->setFormat(PixelFormat::Bits8);
  ImageDescriptor.Width = std::uint16_t(bitmap_->width());
  ImageDescriptor.Height = std::uint16_t(bitmap_->height());
  NewImage();
  ConvertProgress(TProgressStage::Starting, 0);
  try {
    if (bitmap_->format() == PixelFormat::Device) {
      AssignDevice(*bitmap_);
    } else {
      AssignPalettised(*bitmap_);
    }
  } catch (...) {
    ConvertProgress(TProgressStage::Ending, 0);
    throw;
  }
  ConvertProgress(TProgressStage::Ending, 100);
}

void TGIFSubImage::AssignDevice(const Bitmap& copy) {
  // The result must equal Add of the local table for every pixel. A small exact hash of the
  // colours added so far (at most 256 in 1024 slots) answers almost every pixel with one
  // comparison; only a colour seen for the first time goes to Add.
  struct Slot {
    Color color;  // kEmpty never equals a colour, whose top byte is clear
    int index;
  };
  constexpr Color kEmpty = 0xFFFFFFFFu;
  Slot slots[1024];
  for (Slot& s : slots) s = Slot{kEmpty, 0};
  auto slotOf = [](Color c) { return (c * 0x9E3779B1u) >> 22; };
  const int width = Width(), height = Height();
  std::uint8_t* out = data_.get();
  for (int y = 0; y < height; ++y) {
    if (y % 32 == 0) ConvertProgress(TProgressStage::Running, int(std::int64_t(y) * 100 / height));
    const Color* row = copy.deviceRow(y);
    for (int x = 0; x < width; ++x) {
      const Color c = colorOnly(row[x]);
      unsigned h = slotOf(c);
      if (slots[h].color != c) [[unlikely]] {
        while (slots[h].color != c && slots[h].color != kEmpty) h = (h + 1) & 1023;
        if (slots[h].color == kEmpty) slots[h] = Slot{c, localColorTable_.Add(c)};
      }
      out[x] = std::uint8_t(slots[h].index);
    }
    out += width;
  }
}

void TGIFSubImage::AssignPalettised(const Bitmap& copy) {
  const TemporaryDib dib = makeDib(copy);
  const int n = dib.colorsUsed != 0 ? dib.colorsUsed : 1 << dib.bitsPerPixel;
  // May drop the copy (a palettised rendering); the pixels come from the DIB.
  localColorTable_.ImportDIBColors(dib.colorTable.data(), n);
  const int width = Width(), height = Height();
  std::uint8_t* out = data_.get();
  for (int r = 0; r < height; ++r) {
    if (r % 32 == 0) ConvertProgress(TProgressStage::Running, int(std::int64_t(r) * 100 / height));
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
