// The rendering cache of an image: an 8-bit bitmap of its pixels with the active colour
// table's palette, or dithered to the fixed colour cube, and its transparency mask. Made on first
// use by the drawing and thrown away when a colour table or the drawing options change.

#include "gif/gif_render_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/gif_image.h"
#include "platform/bitmap.h"

namespace tapestra::gif {

const std::vector<Color>& ditherCube() {
  static const std::vector<Color> cube = [] {
    std::vector<Color> c;
    c.reserve(216);
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          c.push_back(rgb(std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b)));
    return c;
  }();
  return cube;
}

void ditherToCube(const Color* colors, int width, int height, std::uint8_t* indexes) {
  if (width <= 0 || height <= 0) return;
  // Errors in sixteenths, per channel, for this row and the next; one guard cell each side.
  const std::size_t cells = std::size_t(width + 2) * 3;
  std::vector<int> here(cells, 0), below(cells, 0);
  for (int y = 0; y < height; ++y) {
    std::fill(below.begin(), below.end(), 0);
    const Color* row = colors + std::size_t(y) * std::size_t(width);
    std::uint8_t* out = indexes + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
      const int channels[3] = {redOf(row[x]), greenOf(row[x]), blueOf(row[x])};
      int level[3];
      for (int c = 0; c < 3; ++c) {
        const std::size_t at = std::size_t(x + 1) * 3 + std::size_t(c);
        // Rounded to the nearest sixteenth, then to the nearest cube level.
        int v = channels[c] + (here[at] >= 0 ? here[at] + 8 : here[at] - 8) / 16;
        v = std::clamp(v, 0, 255);
        level[c] = (v + 25) / 51;
        const int error = v - 51 * level[c];
        here[at + 3] += error * 7;
        below[at - 3] += error * 3;
        below[at] += error * 5;
        below[at + 3] += error;
      }
      out[x] = std::uint8_t(36 * level[0] + 6 * level[1] + level[2]);
    }
    std::swap(here, below);
  }
}

bool dithering(unsigned drawOptions) {
  return (drawOptions & goDither) && (!(drawOptions & goAutoDither) || GIFPaletteDisplay);
}

namespace {

// The table whose colours the image's pixels index: its own, the global one, or the first
// image's; none at all is an error.
const GifColorMap& activeTable(const GifSubImage& image) {
  if (image.LocalColorTable().EntryCount() > 0) return image.LocalColorTable();
  const GifImage* gif = image.Image();
  if (gif) {
    if (gif->Header().GlobalColorTable().EntryCount() > 0) return gif->Header().GlobalColorTable();
    if (gif->Images().Count() > 0) {
      const GifSubImage* first = gif->Images().SubImages(0);
      if (first != &image && first->LocalColorTable().EntryCount() > 0)
        return first->LocalColorTable();
    }
  }
  throw GIFException("No global or local color table defined");
}

bool wantsDither(const GifSubImage& image) {
  return image.Image() ? dithering(image.Image()->DrawOptions)
                       : dithering(GIFImageDefaultDrawOptions);
}

}  // namespace

const std::vector<Color>& GifSubImage::Palette() {
  const bool dither = wantsDither(*this);
  if (palette_ && renderedDithered_ != dither) {
    FreeBitmap();
    FreePalette();
  }
  if (!palette_) {
    if (dither) {
      palette_ = std::make_unique<std::vector<Color>>(ditherCube());
    } else {
      const GifColorMap& table = activeTable(*this);
      auto colors = std::make_unique<std::vector<Color>>();
      colors->reserve(std::size_t(table.EntryCount()));
      for (int i = 0; i < table.EntryCount(); ++i) colors->push_back(table.Colors(i));
      palette_ = std::move(colors);
    }
    renderedDithered_ = dither;
  }
  return *palette_;
}

const Bitmap& GifSubImage::GetBitmap() {
  const bool dither = wantsDither(*this);
  // The rendering is an 8-bit picture of the image's size made here; a copy that Assign left
  // (of another format, or not dithered as now asked) is replaced.
  if (bitmap_ && (renderedDithered_ != dither || bitmap_->format() != PixelFormat::Bits8 ||
                  bitmap_->width() != Width() || bitmap_->height() != Height())) {
    FreeBitmap();
  }
  if (bitmap_ && palette_) return *bitmap_;

  const std::vector<Color>& palette = Palette();
  const int w = Width(), h = Height();
  auto bitmap = std::make_unique<Bitmap>(Empty() ? 0 : w, Empty() ? 0 : h, PixelFormat::Bits8);
  bitmap->palette() = palette;
  FreeMask();
  if (!Empty()) {
    const std::uint8_t* data = Data();
    if (dither) {
      const GifColorMap& table = activeTable(*this);
      Color colors[256] = {};
      for (int i = 0; i < table.EntryCount(); ++i) colors[i] = table.Colors(i);
      std::vector<Color> pixels(std::size_t(w) * std::size_t(h));
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = colors[data[i]];
      std::vector<std::uint8_t> indexes(pixels.size());
      ditherToCube(pixels.data(), w, h, indexes.data());
      for (int y = 0; y < h; ++y)
        std::memcpy(bitmap->scanLine(y), indexes.data() + std::size_t(y) * std::size_t(w),
                    std::size_t(w));
    } else {
      for (int y = 0; y < h; ++y)
        std::memcpy(bitmap->scanLine(y), data + std::size_t(y) * std::size_t(w), std::size_t(w));
    }
    // The mask: one bit per pixel of the transparent index, rows of whole 16-bit words.
    if (Transparent() && gce_) {
      const std::uint8_t key = gce_->TransparentColorIndex;
      maskStride_ = (w + 15) / 16 * 2;
      mask_.assign(std::size_t(maskStride_) * std::size_t(h), 0);
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = data + std::size_t(y) * std::size_t(w);
        std::uint8_t* bits = mask_.data() + std::size_t(y) * std::size_t(maskStride_);
        for (int x = 0; x < w; ++x) {
          if (row[x] == key) {
            bits[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
            hasMask_ = true;
          }
        }
      }
      if (!hasMask_) FreeMask();
    }
  }
  bitmap_ = std::move(bitmap);
  return *bitmap_;
}

void GifSubImage::FreeBitmap() {
  bitmap_.reset();
}
void GifSubImage::FreePalette() {
  palette_.reset();
}
void GifSubImage::FreeMask() {
  mask_.clear();
  maskStride_ = 0;
  hasMask_ = false;
}

void GifSubImage::ColorMapChanged() {
  FreePalette();
  if (bitmap_ && isPalettised(bitmap_->format())) FreeBitmap();
}

void GifImage::FreeBitmap() {
  bitmap_.reset();
}
void GifImage::FreePalette() {
  palette_.reset();
}

void GifImage::PaletteModified() {
  FreePalette();
  if (bitmap_ && isPalettised(bitmap_->format())) FreeBitmap();
  for (int i = 0; i < images_.Count(); ++i) {
    GifSubImage* sub = images_.SubImages(i);
    if (sub->LocalColorTable().EntryCount() == 0) sub->ColorMapChanged();
  }
}

}  // namespace tapestra::gif
