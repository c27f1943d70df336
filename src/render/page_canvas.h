#pragma once
// The storage of the page picture (and of the view, which exchanges storage with it): a bitmap
// plus "lazily black" cells. Clearing a page of 80 x 25 cells only marks every cell black; a
// cell that is then drawn overwrites its whole rectangle anyway, and the cells left marked are
// filled when somebody reads the pixels. This keeps a page overflow from costing a full-page fill.

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/geometry.h"

namespace tapestra::render {

class PageCanvas {
 public:
  // Whether the picture exists (false while it is discarded).
  bool exists = false;
  // The pixels; cells marked black may hold anything until settled.
  Bitmap bitmap;

  // Marks can tile the bitmap only when it is exactly 80 x 25 cells of this size.
  bool canMarkCells(Size cell) const;
  // Every cell reads as black from now on (requires canMarkCells(cell)).
  void markAllBlack(Size cell);
  bool hasMarks() const { return marked_ > 0; }
  Size grid() const { return grid_; }
  // Cell (col, row) of the marking grid was overwritten completely.
  void cellDrawn(int col, int row) {
    std::uint8_t& m = marks_[std::size_t(row) * 80 + std::size_t(col)];
    marked_ -= m;
    m = 0;
  }
  // Fills the marked cells that meet the rectangle (or every one) with black, unmarking them.
  void settle(Rect r);
  void settle();
  void settleRows(int y0, int y1);
  void dropMarks();
  // No picture any more (exists false, no pixels, no marks).
  void discard();

 private:
  Size grid_;
  std::vector<std::uint8_t> marks_;
  int marked_ = 0;
};

}  // namespace tapestra::render
