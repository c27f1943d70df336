#pragma once
// The view (the paint box under the page image) as a stored picture. Its pixels are always those
// that the straightforward copies would give, but the work is arranged so that playback does not
// move a whole picture per text row:
// - the storage is a ring of pixel rows; moving the band up by one cell height over the whole
//   view rotates the ring's origin instead of moving pixels;
// - the copy of the page picture into the view (one per scroll step) is only recorded; it is
//   carried out when the view is read, when a page row it covers is about to change, or when a
//   later copy does not write over it. In the usual case every scroll step's copy covers the
//   previous one at the same ring rows, so nothing is copied per row at all;
// - a page overflow gives the page's storage to the view instead of copying it.
// In reference mode every copy is carried out at once on a plain bitmap.

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "render/page_canvas.h"

namespace tapestra::render {

class ScrollView {
 public:
  // `page` is the engine's page canvas, which outlives the view.
  ScrollView(PageCanvas& page, bool reference);

  Size size() const { return size_; }
  // The paint box gets a new size; what it showed stays where it fits, the rest is black.
  void resize(Size size);
  void fillBlack();

  // Page rows [y0, y1) are about to change (or the whole page, without arguments): carries out
  // any recorded copy of them first.
  void beforePageChange(int y0, int y1);
  void beforePageChange();

  // Copies the page picture's rectangle (0, 0)-(view width, page image height) onto the view's
  // (0, 0)-(page image width, page image height). The page is discarded right after a flush; its
  // storage may since hold the view's former pixels.
  void flush(Size pageImage);
  // One scroll step: with top offset t and cell height h, the band
  // (0, 0)-(width, t) moves up by h, then the page rectangle (0, 0)-(width, page image height) is
  // copied to (0, t - h).
  void scroll(int t, int h, int pageImageHeight);

  // The view's pixels, settled and in order.
  const Bitmap& picture();

 private:
  void allocate();
  void settleAll();
  void slowScroll(int t, int h, int pageImageHeight);
  // Records the copy of page rows [0, sourceHeight) to view rows from d on (d is the logical row
  // of page row 0).
  void record(int d, int sourceHeight);
  void performRows(int y0, int y1);
  // Forgets the recorded copy without carrying it out.
  void dropPending();
  int physical(long long logical) const;

  PageCanvas& page_;
  bool reference_;
  Size size_;
  PageCanvas storage_;  // exists == false: not allocated yet, reads as black
  int origin_ = 0;      // physical row of logical row 0

  // The recorded copy: page row r (flag set) goes to physical row (pendingBase_ + r) mod height,
  // columns [0, pendingWidth_).
  std::vector<std::uint8_t> pending_;
  int pendingLo_ = 0, pendingHi_ = 0;  // bounds of the set flags
  long long pendingBase_ = 0;
  int pendingWidth_ = 0;
};

}  // namespace tapestra::render
