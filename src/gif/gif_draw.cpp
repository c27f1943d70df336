// Drawing a loaded GIF image: the placement of the frame in the target rectangle and the copy
// of the image's rendering (gif_render_cache.cpp) into it, through its transparency mask.
//
// Scaling goes through the platform's copyRect: pixel replication, and where the picture
// shrinks, the AND of the dropped pixels with the kept ones (the stretch mode the desktop used).
// A transparent draw follows the same rule over the pixels outside the mask; a target pixel
// whose source pixels are all transparent keeps its colour.

#include "gif/gif_draw.h"

#include <algorithm>
#include <vector>

#include "gif/gif_image.h"
#include "platform/bitmap.h"

namespace tapestra::gif {

// Process-wide drawing settings; the drawing side reads them.
GifDrawOptions GIFImageDefaultDrawOptions =
    goAsync | goTransparent | goAnimate | goLoop | goDither | goAutoDither;  // 399
bool GIFPaletteDisplay = false;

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

namespace {

// Extent of the frames on one axis, for a logical screen side of 0.
int framesExtent(const GifImage& gif, bool horizontal) {
  int extent = 0;
  for (int i = 0; i < gif.Images().Count(); ++i) {
    const GifSubImage& s = *gif.Images().SubImages(i);
    extent = std::max(extent, horizontal ? s.Left() + s.Width() : s.Top() + s.Height());
  }
  return std::max(extent, 1);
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

Rect frameRect(const GifImage& gif, const GifSubImage& image, Rect r) {
  const int sw =
      gif.Header().LogicalScreenWidth ? gif.Header().LogicalScreenWidth : framesExtent(gif, true);
  const int sh = gif.Header().LogicalScreenHeight ? gif.Header().LogicalScreenHeight
                                                  : framesExtent(gif, false);
  const int w = r.width(), h = r.height();
  return Rect{r.left + MulDiv(image.Left(), w, sw), r.top + MulDiv(image.Top(), h, sh),
              r.left + MulDiv(image.Left() + image.Width(), w, sw),
              r.top + MulDiv(image.Top() + image.Height(), h, sh)};
}

void GifSubImage::Draw(Bitmap& target, Rect r, bool transparent) {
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

void GifImage::StopDraw() {}  // still drawing is synchronous; the animator runs outside

void GifImage::Draw(Bitmap& target, Rect r) {
  if (drawing_ || images_.Count() == 0) return;
  DrawingGuard guard(drawing_);
  GifSubImage* image = images_.SubImages(0);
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
