#include "render/page_canvas.h"

#include <algorithm>

#include "render/engine.h"

namespace tapestra::render {

bool PageCanvas::canMarkCells(Size cell) const {
  return exists && bitmap.format() == PixelFormat::Device && cell.width > 0 && cell.height > 0 &&
         static_cast<long long>(cell.width) * kPageColumns == bitmap.width() &&
         static_cast<long long>(cell.height) * kPageRows == bitmap.height();
}

void PageCanvas::markAllBlack(Size cell) {
  grid_ = cell;
  marks_.assign(std::size_t(kPageColumns) * kPageRows, 1);
  marked_ = kPageColumns * kPageRows;
}

void PageCanvas::dropMarks() {
  marks_.clear();
  marked_ = 0;
}

void PageCanvas::discard() {
  exists = false;
  bitmap = Bitmap();
  dropMarks();
}

void PageCanvas::settle(Rect r) {
  if (marked_ == 0) return;
  const int gw = grid_.width, gh = grid_.height;
  const int c0 = std::max(0, r.left / gw), c1 = std::min(kPageColumns, (r.right + gw - 1) / gw);
  const int r0 = std::max(0, r.top / gh), r1 = std::min(kPageRows, (r.bottom + gh - 1) / gh);
  for (int row = r0; row < r1; ++row) {
    for (int col = c0; col < c1; ++col) {
      std::uint8_t& m = marks_[std::size_t(row) * kPageColumns + std::size_t(col)];
      if (!m) continue;
      fillRect(bitmap, Rect{col * gw, row * gh, (col + 1) * gw, (row + 1) * gh}, kBlack);
      m = 0;
      --marked_;
    }
  }
}

void PageCanvas::settle() {
  if (marked_ == 0) return;
  settle(Rect{0, 0, bitmap.width(), bitmap.height()});
  dropMarks();
}

void PageCanvas::settleRows(int y0, int y1) {
  if (marked_ == 0 || y1 <= y0) return;
  settle(Rect{0, std::max(y0, 0), bitmap.width(), y1});
}

}  // namespace tapestra::render
