// Drawing a loaded GIF image: each image's rendering (an 8-bit bitmap with the active table's
// palette, or dithered to the colour cube), its transparency mask, and the placement of the
// frame in the target rectangle.
//
// Scaling goes through the platform's copyRect: pixel replication, and where the picture
// shrinks, the AND of the dropped pixels with the kept ones (the stretch mode the desktop used).
// A transparent draw follows the same rule over the pixels outside the mask; a target pixel
// whose source pixels are all transparent keeps its colour.

#include "gif/gif_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/gif_image.h"
#include "platform/bitmap.h"

namespace tapestra::gif {

int MulDiv(int a, int b, int c) {
  std::int64_t p = std::int64_t(a) * b;
  std::int64_t d = c;
  if (d < 0) {
    p = -p;
    d = -d;
  }
  const std::int64_t q = ((p < 0 ? -p : p) * 2 + d) / (2 * d);
  return int(p < 0 ? -q : q);
}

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

// Extent of the frames on one axis, for a logical screen side of 0.
int framesExtent(const TGIFImage& gif, bool horizontal) {
  int extent = 0;
  for (int i = 0; i < gif.Images().Count(); ++i) {
    const TGIFSubImage& s = *gif.Images().SubImages(i);
    extent = std::max(extent, horizontal ? s.Left() + s.Width() : s.Top() + s.Height());
  }
  return std::max(extent, 1);
}

// The table whose colours the image's pixels index: its own, the global one, or the first
// image's; none at all is an error.
const TGIFColorMap& activeTable(const TGIFSubImage& image) {
  if (image.LocalColorTable().EntryCount() > 0) return image.LocalColorTable();
  const TGIFImage* gif = image.Image();
  if (gif) {
    if (gif->Header().GlobalColorTable().EntryCount() > 0) return gif->Header().GlobalColorTable();
    if (gif->Images().Count() > 0) {
      const TGIFSubImage* first = gif->Images().SubImages(0);
      if (first != &image && first->LocalColorTable().EntryCount() > 0)
        return first->LocalColorTable();
    }
  }
  throw GIFException("No global or local color table defined");
}

bool wantsDither(const TGIFSubImage& image) {
  return image.Image() ? dithering(image.Image()->DrawOptions)
                       : dithering(GIFImageDefaultDrawOptions);
}

struct Span {
  int lo, hi;  // inclusive source range; lo > hi when the span lies outside the source
};

// The same source spans as copyRect: replication when growing, the covered range when
// shrinking.
std::vector<Span> spans(int dstStart, int from, int to, int dstLen, int srcLen) {
  std::vector<Span> out;
  out.reserve(std::size_t(std::max(to - from, 0)));
  const bool shrinking = srcLen > dstLen;
  for (int p = from; p < to; ++p) {
    const std::int64_t i = p - dstStart;
    std::int64_t lo = i * srcLen / dstLen;
    std::int64_t hi = shrinking ? (i + 1) * srcLen / dstLen - 1 : lo;
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, srcLen - 1);
    out.push_back(Span{int(lo), int(hi)});
  }
  return out;
}

}  // namespace

Rect frameRect(const TGIFImage& gif, const TGIFSubImage& image, Rect r) {
  const int sw =
      gif.Header().LogicalScreenWidth ? gif.Header().LogicalScreenWidth : framesExtent(gif, true);
  const int sh = gif.Header().LogicalScreenHeight ? gif.Header().LogicalScreenHeight
                                                  : framesExtent(gif, false);
  const int w = r.width(), h = r.height();
  return Rect{r.left + MulDiv(image.Left(), w, sw), r.top + MulDiv(image.Top(), h, sh),
              r.left + MulDiv(image.Left() + image.Width(), w, sw),
              r.top + MulDiv(image.Top() + image.Height(), h, sh)};
}

const std::vector<Color>& TGIFSubImage::Palette() {
  const bool dither = wantsDither(*this);
  if (palette_ && renderedDithered_ != dither) {
    FreeBitmap();
    FreePalette();
  }
  if (!palette_) {
    if (dither) {
      palette_ = std::make_unique<std::vector<Color>>(ditherCube());
    } else {
      const TGIFColorMap& table = activeTable(*this);
      auto colors = std::make_unique<std::vector<Color>>();
      colors->reserve(std::size_t(table.EntryCount()));
      for (int i = 0; i < table.EntryCount(); ++i) colors->push_back(table.Colors(i));
      palette_ = std::move(colors);
    }
    renderedDithered_ = dither;
  }
  return *palette_;
}

const Bitmap& TGIFSubImage::GetBitmap() {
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
      const TGIFColorMap& table = activeTable(*this);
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

void TGIFSubImage::Draw(Bitmap& target, Rect r, bool transparent) {
  if (Empty() || r.empty()) return;
  const Bitmap& picture = GetBitmap();
  const int w = Width(), h = Height();
  if (!(transparent && Transparent() && hasMask_)) {
    copyRect(target, r, picture, Rect{0, 0, w, h});
    return;
  }
  const int x0 = std::max(r.left, 0), x1 = std::min(r.right, target.width());
  const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, target.height());
  if (x0 >= x1 || y0 >= y1) return;
  const auto xs = spans(r.left, x0, x1, r.width(), w);
  const auto ys = spans(r.top, y0, y1, r.height(), h);
  const std::vector<Color>& palette = picture.palette();
  auto colorAt = [&](int x, int y) {
    const unsigned i = picture.scanLine(y)[x];
    return i < palette.size() ? colorOnly(palette[i]) : kBlack;
  };
  for (int y = y0; y < y1; ++y) {
    const Span sy = ys[std::size_t(y - y0)];
    for (int x = x0; x < x1; ++x) {
      const Span sx = xs[std::size_t(x - x0)];
      Color v = ~Color(0);
      bool any = false;
      for (int yy = sy.lo; yy <= sy.hi; ++yy) {
        const std::uint8_t* bits = mask_.data() + std::size_t(yy) * std::size_t(maskStride_);
        for (int xx = sx.lo; xx <= sx.hi; ++xx) {
          if (bits[xx >> 3] & (0x80 >> (xx & 7))) continue;
          v &= colorAt(xx, yy);
          any = true;
        }
      }
      if (!any) continue;
      if (target.format() == PixelFormat::Device) {
        target.deviceRow(y)[x] = colorOnly(v);
      } else {
        target.setPixel(x, y, colorOnly(v));
      }
    }
  }
}

namespace {

// Clears the drawing flag however the draw ends.
struct DrawingGuard {
  bool& flag;
  explicit DrawingGuard(bool& f) : flag(f) { flag = true; }
  ~DrawingGuard() { flag = false; }
};

}  // namespace

void TGIFImage::Draw(Bitmap& target, Rect r) {
  if (drawing_ || images_.Count() == 0) return;
  DrawingGuard guard(drawing_);
  TGIFSubImage* image = images_.SubImages(0);
  if (images_.Count() > 1 && (DrawOptions & goAnimate)) {
    // A still draw of an animation shows its first frame: the first image with a picture.
    for (int i = 0; i < images_.Count(); ++i) {
      if (!images_.SubImages(i)->Empty()) {
        image = images_.SubImages(i);
        break;
      }
    }
  }
  image->Draw(target, frameRect(*this, *image, r), (DrawOptions & goTransparent) != 0);
}

}  // namespace tapestra::gif
