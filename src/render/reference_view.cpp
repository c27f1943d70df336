/*
 * Draws into a bitmap that pixels() creates on demand, taking the page through picture(), which
 * settles its lazy cells.
 */
#include "render/reference_view.h"

#include <utility>

namespace tapestra::render {

Bitmap& ReferenceView::pixels() {
  if (!allocated_ || pixels_.size() != size_) {
    pixels_ = Bitmap(size_.width, size_.height);
    allocated_ = true;
  }
  return pixels_;
}

void ReferenceView::resize(Size size) {
  if (size == size_) return;
  size_ = size;
  if (!allocated_) return;
  Bitmap old = std::move(pixels_);
  // Resets allocated_, so pixels() creates a black bitmap of the new size while `old` keeps the
  // contents.
  fillBlack();
  try {
    pixels();
  } catch (const BitmapError&) {
    // Too large to keep: it stays unallocated, and the first drawing into it fails.
    return;
  }
  copyRect(pixels_, Rect{0, 0, old.width(), old.height()}, old,
           Rect{0, 0, old.width(), old.height()});
}

void ReferenceView::flush(Size pageImage) {
  if (size_.width <= 0 || size_.height <= 0) return;
  Bitmap& view = pixels();
  if (!page_.exists()) return;
  copyRect(view, Rect{0, 0, pageImage.width, pageImage.height}, page_.picture(),
           Rect{0, 0, size_.width, pageImage.height});
}

void ReferenceView::scroll(int t, int h, int pageImageHeight) {
  const int vw = size_.width;
  if (vw <= 0 || size_.height <= 0) return;
  Bitmap& view = pixels();
  // The band must move first, because the page lands on its last h rows. With t = 400 and h = 16,
  // rows 16 to 399 move to 0 to 383 and the page starts at 384.
  if (t > 0) copyRect(view, Rect{0, -h, vw, t - h}, view, Rect{0, 0, vw, t});
  if (!page_.exists()) return;
  copyRect(view, Rect{0, t - h, vw, t - h + pageImageHeight}, page_.picture(),
           Rect{0, 0, vw, pageImageHeight});
}

const Bitmap& ReferenceView::picture() {
  return pixels();
}

}  // namespace tapestra::render
