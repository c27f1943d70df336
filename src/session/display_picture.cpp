#include "session/display_picture.h"

#include <algorithm>

namespace tapestra::session {

namespace {

// Copies `src` with its top left corner at (0, top) into `out`, clipped to both.
void layOver(Bitmap& out, const Bitmap& src, int top) {
  const int w = std::min(out.width(), src.width());
  const int y0 = std::max(0, top);
  const int y1 = std::min<long long>(out.height(), static_cast<long long>(top) + src.height());
  if (w <= 0 || y0 >= y1) return;
  if (src.format() != PixelFormat::Device) {
    // A picture read back from a bitmap file (after Print): its colours through the platform.
    for (int y = y0; y < y1; ++y) {
      Color* row = out.deviceRow(y);
      for (int x = 0; x < w; ++x) row[x] = colorOnly(src.pixel(x, y - top));
    }
    return;
  }
  for (int y = y0; y < y1; ++y) {
    const Color* from = src.deviceRow(y - top);
    Color* row = out.deviceRow(y);
    for (int x = 0; x < w; ++x) row[x] = colorOnly(from[x]);
  }
}

}  // namespace

void displayPicture(render::Engine& engine, Bitmap& out) {
  const Size size = engine.pageImageSize();
  if (out.size() != size || out.format() != PixelFormat::Device)
    out = Bitmap(size.width, size.height, PixelFormat::Device);
  if (out.empty()) return;
  const Bitmap& view = engine.view();
  const bool viewCovers = view.width() >= size.width && view.height() >= size.height;
  if (!viewCovers) out.fill(kBlack);
  layOver(out, view, 0);
  if (engine.pageImageVisible() && engine.hasPagePicture())
    layOver(out, engine.pagePicture(), engine.pageImageTop());
}

Bitmap displayPicture(render::Engine& engine) {
  Bitmap out;
  displayPicture(engine, out);
  return out;
}

}  // namespace tapestra::session
