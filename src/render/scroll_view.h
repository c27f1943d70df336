#pragma once
// The fast view. Its pixels are always those that the straightforward copies would give, but
// the work is arranged so that playback does not move a whole picture per text row:
// - the storage is a ring of pixel rows; moving the band up by one cell height over the whole
//   view rotates the ring's origin instead of moving pixels;
// - the copy of the page picture into the view (one per scroll step) is only recorded; it is
//   carried out when the view is read, when a page row it covers is about to change, or when a
//   later copy does not write over it. In the usual case every scroll step's copy covers the
//   previous one at the same ring rows, so nothing is copied per row at all;
// - a page overflow gives the page's storage, lazy cells and all, to the view instead of
//   copying it.

#include <cstdint>
#include <vector>

#include "render/page_view.h"

namespace tapestra::render {

class ScrollView : public PageView {
 public:
  // `page` is the engine's page canvas, which outlives the view; the view observes it.
  explicit ScrollView(PageCanvas& page);

  Size size() const override { return size_; }
  void resize(Size size) override;
  void fillBlack() override;
  void restore(const Bitmap& picture) override;
  // Carries out any recorded copy of page rows [y0, y1) before they change.
  void rowsChanging(int y0, int y1) override;
  void flush(Size pageImage) override;
  void scroll(int t, int h, int pageImageHeight) override;
  const Bitmap& picture() override;
  void settleCells() override { storage_.settle(); }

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
  Size size_;
  PageCanvas storage_;  // exists() false: not allocated yet, reads as black
  int origin_ = 0;      // physical row of logical row 0

  // The recorded copy: page row r (flag set) goes to physical row (pendingBase_ + r) mod height,
  // columns [0, pendingWidth_).
  std::vector<std::uint8_t> pending_;
  int pendingLo_ = 0, pendingHi_ = 0;  // bounds of the set flags
  long long pendingBase_ = 0;
  int pendingWidth_ = 0;
};

}  // namespace tapestra::render
