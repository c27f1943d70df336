#pragma once
// The view (the paint box under the page image) as a stored picture: the completed pages and
// the scroll steps drawn from the page canvas. Two implementations give the same pixels: the
// fast one of playback (scroll_view.h) and the straightforward one it is compared with
// (reference_view.h).

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "render/page_canvas.h"

namespace tapestra::render {

class PageView : public CanvasObserver {
 public:
  virtual ~PageView() = default;

  virtual Size size() const = 0;
  // The paint box gets a new size; what it showed stays where it fits, the rest is black.
  virtual void resize(Size size) = 0;
  virtual void fillBlack() = 0;
  // The view becomes `picture` (device pixels), at its size, as if it had been drawn.
  virtual void restore(const Bitmap& picture) = 0;

  // Copies the page picture's rectangle (0, 0)-(view width, page image height) onto the view's
  // (0, 0)-(page image width, page image height). The page is made black again right after a
  // flush; its storage may since hold the view's former pixels.
  virtual void flush(Size pageImage) = 0;
  // Steps 1 and 3 of the scroll step: with top offset t and cell height h, the band
  // (0, 0)-(width, t) moves up by h, then the page rectangle (0, 0)-(width, page image height) is
  // copied to (0, t - h).
  virtual void scroll(int t, int h, int pageImageHeight) = 0;

  // The view's pixels.
  virtual const Bitmap& picture() = 0;
  // Writes out whatever still refers to cached cell images, which are about to go away.
  virtual void settleCells() {}
};

}  // namespace tapestra::render
