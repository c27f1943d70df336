/*
 * Pairs a bitmap with one pointer per cell: null means the bitmap holds the cell, anything else is
 * the black sentinel or a cached image that takes precedence over the pixels below it. A change
 * first tells the observer, then settles or drops the marks it touches, and only then writes
 * pixels, because a mark left behind would later cover the new ones. settleRow() turns marks into
 * pixels, while composedRow() merges them into a scratch row and leaves the canvas as it was.
 * marked_ must equal the number of non-null marks, since many paths skip all lazy work when it is
 * 0.
 */
#include "render/page_canvas.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "render/page_size.h"

namespace tapestra::render {

namespace {

// Marks a lazy cell as black; only its address is used.
const Color kBlackCell = 0;

}  // namespace

// Compare entries of lazyCells() with this address before reading them as images: there is a
// single Color behind it, not a whole cell.
const Color* PageCanvas::blackCell() {
  return &kBlackCell;
}

// The grid must cover the bitmap exactly: cells of 8 x 16 need a picture of 640 x 400. The
// products are widened so that a huge cell size cannot overflow int.
bool PageCanvas::canMarkCells(Size cell) const {
  return lazy_ && isDevice() && cell.width > 0 && cell.height > 0 &&
         static_cast<long long>(cell.width) * kPageColumns == bitmap_.width() &&
         static_cast<long long>(cell.height) * kPageRows == bitmap_.height();
}

// Writes no pixel, so the bitmap may hold stale contents under the marks. Callers check
// canMarkCells() first.
void PageCanvas::markAllBlack(Size cell) {
  grid_ = cell;
  marks_.assign(std::size_t(kPageColumns) * kPageRows, &kBlackCell);
  marked_ = kPageColumns * kPageRows;
}

// Lazy contents are lost, not written, so this suits only a bitmap that is new, going away or
// about to be filled. The emptied grid also makes drawCell() copy pixels until cells are marked
// again.
void PageCanvas::dropMarks() {
  marks_.clear();
  marked_ = 0;
  grid_ = {};
}

void PageCanvas::ensure(Size size) {
  if (exists_) return;
  bitmap_ = Bitmap(size.width, size.height);
  dropMarks();
  exists_ = true;
}

void PageCanvas::discard() {
  // The observer is told while the old pixels and marks are still in place, so it can read them
  // one last time.
  tell(0, std::numeric_limits<int>::max());
  exists_ = false;
  bitmap_ = Bitmap();
  dropMarks();
}

void PageCanvas::replace(Bitmap picture) {
  tell(0, std::numeric_limits<int>::max());
  dropMarks();
  bitmap_ = std::move(picture);
  exists_ = true;
}

void PageCanvas::makeBlack(Size size, Size cell) {
  tell(0, std::numeric_limits<int>::max());
  if (isDevice() && bitmap_.size() == size) {
    if (canMarkCells(cell)) {
      markAllBlack(cell);
    } else {
      dropMarks();
      bitmap_.fill(kBlack);
    }
    return;
  }
  // ensure() does nothing while a picture exists, so the old one has to go first.
  discard();
  ensure(size);
  // Fresh pixels are black already, but they are only touched when a cell is settled: a page
  // read through composedRow() then never touches them.
  if (canMarkCells(cell)) markAllBlack(cell);
}

void PageCanvas::clear(Rect r, Size cell) {
  tell(0, r.bottom);
  if (canMarkCells(cell) && r == Rect{0, 0, bitmap_.width(), bitmap_.height()}) {
    markAllBlack(cell);
    return;
  }
  // Cells that `r` cuts through need their pixels outside it, and a mark kept inside it would hide
  // the black.
  settleRect(r);
  fillRect(bitmap_, r, kBlack);
}

// Intersects the cell's box with the picture, both half-open. In a picture 640 wide with cells of
// 8, column 79 spans 632 to 640 and shows; column 80 starts at 640 and does not.
bool PageCanvas::cellVisible(std::int64_t col, std::int64_t row, Size cell) const {
  const long long x0 = col * cell.width, y0 = row * cell.height;
  return std::max(x0, 0LL) < std::min<long long>(x0 + cell.width, bitmap_.width()) &&
         std::max(y0, 0LL) < std::min<long long>(y0 + cell.height, bitmap_.height());
}

void PageCanvas::drawCell(std::int64_t col, std::int64_t row, Size cell, const Color* image) {
  const long long x0 = col * cell.width, y0 = row * cell.height;
  const long long cx0 = std::max(x0, 0LL), cx1 = std::min<long long>(x0 + cell.width, size().width);
  const long long cy0 = std::max(y0, 0LL),
                  cy1 = std::min<long long>(y0 + cell.height, size().height);
  if (cx0 >= cx1 || cy0 >= cy1) return;
  tell(int(cy0), int(cy1));
  if (grid_ == cell && col >= 0 && col < kPageColumns && row >= 0 && row < kPageRows) {
    // The grid tiles the page: the cell lies wholly inside and is only referenced.
    const Color*& m = marks_[std::size_t(row) * kPageColumns + std::size_t(col)];
    // Replacing one mark by another leaves the count alone; only a cell that was held in pixels
    // adds to it.
    marked_ += m == nullptr;
    m = image;
    return;
  }
  const Rect r{int(x0), int(y0), int(x0 + cell.width), int(y0 + cell.height)};
  // Other cells under this box may still be lazy and would be written over the new pixels later.
  settleRect(r);
  const Color* src = image + (cy0 - y0) * cell.width + (cx0 - x0);
  const std::size_t bytes = std::size_t(cx1 - cx0) * sizeof(Color);
  // The source advances by the full cell width even when the copy is clipped: in a picture 644
  // wide, column 80 of width 8 copies 4 Colors per row but steps over 8.
  for (long long y = cy0; y < cy1; ++y, src += cell.width)
    std::memcpy(bitmap_.deviceRow(int(y)) + cx0, src, bytes);
}

void PageCanvas::paintCell(std::int64_t col, std::int64_t row, Size cell, const Bitmap& probe) {
  if (!cellVisible(col, row, cell)) return;
  const long long x0 = col * cell.width, y0 = row * cell.height;
  const Rect r{int(x0), int(y0), int(x0 + cell.width), int(y0 + cell.height)};
  tell(std::max(r.top, 0), r.bottom);
  // Pixels painted under a remaining mark would be lost when that mark is settled.
  settleRect(r);
  copyRect(bitmap_, r, probe, Rect{0, 0, probe.width(), probe.height()});
}

namespace {

// One pixel row of the cells [c0, c1) of a cell row: black cells zeroed, image cells copied
// from their row `line`. Width known at compile time for the common cell widths.
template <int W>
void settleLine(Color* out, const Color* const* marks, int c0, int c1, int gw, int line) {
  // W = 0 selects the run-time width; otherwise the constant size lets the compiler expand the
  // copies inline.
  const int w = W > 0 ? W : gw;
  const std::size_t bytes = std::size_t(w) * sizeof(Color);
  for (int col = c0; col < c1; ++col) {
    const Color* m = marks[col];
    // The output keeps what it had here, so a caller must already have the cell's own pixels in
    // it.
    if (!m) continue;
    Color* dst = out + std::size_t(col) * std::size_t(w);
    if (m == &kBlackCell) {
      std::memset(dst, 0, bytes);
    } else {
      std::memcpy(dst, m + std::size_t(line) * std::size_t(w), bytes);
    }
  }
}

}  // namespace

const Color* PageCanvas::composedRow(int y, Color* scratch) const {
  const Color* own = bitmap_.deviceRow(y);
  const int gw = grid_.width, gh = grid_.height;
  // Without marks the grid may be empty, so this test also guards the divisions below.
  if (marked_ == 0 || gh <= 0 || y / gh >= kPageRows) return own;
  const int row = y / gh, line = y % gh;
  const Color* const* marks = marks_.data() + std::size_t(row) * kPageColumns;
  int lazy = 0;
  // The count picks the cheapest way: with no lazy cell the own row is returned uncopied, and with
  // all 80 lazy across the full width the copy into scratch is skipped, as settleLine() fills it
  // completely.
  for (int col = 0; col < kPageColumns; ++col) lazy += marks[col] != nullptr;
  if (lazy == 0) return own;
  // Cells the grid leaves uncovered, or holding their pixels, come from the picture.
  if (lazy < kPageColumns || kPageColumns * gw < bitmap_.width())
    std::memcpy(scratch, own, std::size_t(bitmap_.width()) * sizeof(Color));
  switch (gw) {
    case 8:
      settleLine<8>(scratch, marks, 0, kPageColumns, gw, line);
      break;
    case 9:
      settleLine<9>(scratch, marks, 0, kPageColumns, gw, line);
      break;
    default:
      settleLine<0>(scratch, marks, 0, kPageColumns, gw, line);
  }
  return scratch;
}

void PageCanvas::settleRow(int row, int c0, int c1) {
  const Color** marks = marks_.data() + std::size_t(row) * kPageColumns;
  const int gw = grid_.width, gh = grid_.height;
  // Row by row of pixels, so that the writes run along memory.
  for (int line = 0; line < gh; ++line) {
    Color* out = bitmap_.deviceRow(row * gh + line);
    switch (gw) {
      case 3:
        settleLine<3>(out, marks, c0, c1, gw, line);
        break;
      case 8:
        settleLine<8>(out, marks, c0, c1, gw, line);
        break;
      case 9:
        settleLine<9>(out, marks, c0, c1, gw, line);
        break;
      default:
        settleLine<0>(out, marks, c0, c1, gw, line);
    }
  }
  // The marks are cleared only after the last pixel line, because every line reads them again.
  for (int col = c0; col < c1; ++col) {
    marked_ -= marks[col] != nullptr;
    marks[col] = nullptr;
  }
}

void PageCanvas::settleRect(Rect r) {
  // A count above 0 implies a grid with positive sizes, so the divisions below never meet 0.
  if (marked_ == 0) return;
  const int gw = grid_.width, gh = grid_.height;
  // Rounds outwards to whole cells, as a cell is either lazy or not: with a width of 8, pixels 5
  // to 17 settle columns 0 to 2.
  const int c0 = std::max(0, r.left / gw), c1 = std::min(kPageColumns, (r.right + gw - 1) / gw);
  const int r0 = std::max(0, r.top / gh), r1 = std::min(kPageRows, (r.bottom + gh - 1) / gh);
  for (int row = r0; row < r1 && marked_ > 0; ++row) settleRow(row, c0, c1);
}

void PageCanvas::settle() {
  if (marked_ == 0) return;
  settleRect(Rect{0, 0, bitmap_.width(), bitmap_.height()});
}

const Bitmap& PageCanvas::picture() {
  settle();
  return bitmap_;
}

const Bitmap& PageCanvas::rows(int y0, int y1) {
  if (marked_ > 0 && y1 > y0) settleRect(Rect{0, std::max(y0, 0), bitmap_.width(), y1});
  return bitmap_;
}

Bitmap& PageCanvas::modify(int y0, int y1) {
  // Told before settling and before the caller gets the bitmap, so the observer still reads the
  // old contents.
  tell(y0, y1);
  rows(y0, y1);
  return bitmap_;
}

Bitmap& PageCanvas::modify() {
  tell(0, std::numeric_limits<int>::max());
  settle();
  return bitmap_;
}

Bitmap& PageCanvas::overwrite(int y0, int y1) {
  tell(y0, y1);
  if (marked_ == 0 || y1 <= y0) return bitmap_;
  const int gh = grid_.height;
  y0 = std::max(y0, 0);
  // Cell rows wholly inside [y0, y1) are written over; the rest is settled.
  const int inner0 = (y0 + gh - 1) / gh, inner1 = std::min(kPageRows, y1 / gh);
  // No whole cell row fits into the range, so nothing can be dropped and all touched cells are
  // settled.
  if (inner0 >= inner1) return modify(y0, y1);
  // With a cell height of 16 and rows [10, 50), cell rows 1 and 2 (pixels 16 to 47) are dropped,
  // and the edges [10, 16) and [48, 50) are settled below because their cells reach outside the
  // range.
  for (int row = inner0; row < inner1; ++row) {
    for (int col = 0; col < kPageColumns; ++col) {
      const Color*& m = marks_[std::size_t(row) * kPageColumns + std::size_t(col)];
      marked_ -= m != nullptr;
      m = nullptr;
    }
  }
  rows(y0, inner0 * gh);
  rows(inner1 * gh, y1);
  return bitmap_;
}

bool PageCanvas::copyCellRows(PageCanvas& src, int srcY, int dstY, int n) {
  const int gw = grid_.width, gh = grid_.height;
  // Testing gh before the remainders keeps an empty grid from dividing by 0.
  if (!lazy_ || !src.lazy_ || gh <= 0 || grid_ != src.grid_ || n <= 0 || srcY % gh != 0 ||
      dstY % gh != 0 || n % gh != 0 || srcY < 0 || dstY < 0 || (srcY + n) / gh > kPageRows ||
      (dstY + n) / gh > kPageRows)
    return false;
  tell(dstY, dstY + n);
  const std::size_t cellBytes = std::size_t(gw) * sizeof(Color);
  for (int k = 0; k < n / gh; ++k) {
    const int from = srcY / gh + k, to = dstY / gh + k;
    const Color** in = src.marks_.data() + std::size_t(from) * kPageColumns;
    const Color** out = marks_.data() + std::size_t(to) * kPageColumns;
    for (int col = 0; col < kPageColumns; ++col) {
      // Plus 1 when a lazy cell replaces pixels, minus 1 the other way round, 0 when both or
      // neither are lazy.
      marked_ += (in[col] != nullptr) - (out[col] != nullptr);
      out[col] = in[col];
      // Both canvases now refer to the same image, so both must be settled before it goes away.
      if (in[col]) continue;
      // The source holds this cell's pixels.
      for (int y = 0; y < gh; ++y)
        std::memcpy(bitmap_.deviceRow(to * gh + y) + col * gw,
                    src.bitmap_.deviceRow(from * gh + y) + col * gw, cellBytes);
    }
  }
  return true;
}

void PageCanvas::swapContents(PageCanvas& other) {
  // Both observers are told before anything moves, as each may still need to read its canvas.
  tell(0, std::numeric_limits<int>::max());
  other.tell(0, std::numeric_limits<int>::max());
  std::swap(exists_, other.exists_);
  std::swap(bitmap_, other.bitmap_);
  std::swap(grid_, other.grid_);
  std::swap(marks_, other.marks_);
  std::swap(marked_, other.marked_);
}

}  // namespace tapestra::render
