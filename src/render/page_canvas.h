#pragma once
// The storage of the page picture (and of the view, which exchanges storage with it): a bitmap
// whose cells may be kept "lazily". A cleared page only marks its 80 x 25 cells black, and a
// cached cell image is only referenced from its cell; the pixels are written when somebody reads
// or changes them. Playback then moves no pixels for cells that nobody looks at, and a page
// overflow costs no full-page fill.
//
// Every change of the pixels goes through the canvas, which first tells its observer (the view,
// whose deferred copies read the page) which rows are about to change.

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "render/page_size.h"

namespace tapestra::render {

class CanvasObserver {
 public:
  // Rows [y0, y1) of the canvas are about to change.
  virtual void rowsChanging(int y0, int y1) = 0;

 protected:
  ~CanvasObserver() = default;
};

class PageCanvas {
 public:
  // A canvas that is not lazy writes every pixel at once (the reference the lazy one is compared
  // with).
  explicit PageCanvas(bool lazy = true) : lazy_(lazy) {}
  // The observer stays with the canvas when contents are swapped.
  void setObserver(CanvasObserver* observer) { observer_ = observer; }

  // Whether the picture exists (false while it is discarded).
  bool exists() const { return exists_; }
  Size size() const { return bitmap_.size(); }
  bool isDevice() const { return exists_ && bitmap_.format() == PixelFormat::Device; }

  // Creates the picture at `size`, all black, unless it exists.
  void ensure(Size size);
  // No picture any more.
  void discard();
  // The picture becomes `picture` (any format).
  void replace(Bitmap picture);
  // A black picture of `size`, reusing the storage when it has that size; with `cell` tiling it
  // exactly, the cells are only marked black.
  void makeBlack(Size size, Size cell);
  // Fills `r` (clipped) with black; a rectangle of the whole page of `cell` is only marked.
  void clear(Rect r, Size cell);

  // Whether cell (col, row) of size `cell` shows any pixel of the picture.
  bool cellVisible(std::int64_t col, std::int64_t row, Size cell) const;
  // Cell (col, row) becomes `image` (cell.width x cell.height Colors, row by row), clipped. The
  // image must stay valid until settle() is called or the cell is written again; requires a
  // device picture.
  void drawCell(std::int64_t col, std::int64_t row, Size cell, const Color* image);
  // Cell (col, row) becomes the probe picture scaled into it.
  void paintCell(std::int64_t col, std::int64_t row, Size cell, const Bitmap& probe);

  // The pixels, every lazy cell written.
  const Bitmap& picture();
  // Pixel row y (0 <= y < height) of a device picture as picture() would show it, without
  // writing any lazy cell: the picture's own row, or `scratch` (width Colors) composed from the
  // row and the lazy cells over it. Valid until the canvas changes.
  const Color* composedRow(int y, Color* scratch) const;
  // For a reader that converts the page without composing its rows. The grid of the lazy
  // cells, which then tiles the picture exactly (kPageColumns x kPageRows cells), or an empty
  // size when no cell is lazy; the lazy cells of cell row `row` (kPageColumns entries: nullptr
  // where the picture's pixels hold the cell, blackCell() for a black one, else the cell's
  // image, grid-sized, row by row); and the picture's own pixel row y, lazy cells left out.
  // Valid until the canvas changes.
  Size lazyGrid() const { return marked_ > 0 ? grid_ : Size{}; }
  const Color* const* lazyCells(int row) const {
    return marks_.data() + std::size_t(row) * std::size_t(kPageColumns);
  }
  static const Color* blackCell();
  const Color* ownRow(int y) const { return bitmap_.deviceRow(y); }
  // The pixels, with at least rows [y0, y1) settled.
  const Bitmap& rows(int y0, int y1);
  // The pixels for a change of rows [y0, y1) (the observer told, those rows settled).
  Bitmap& modify(int y0, int y1);
  Bitmap& modify();
  // The same for a change that writes every pixel of rows [y0, y1): lazy cells lying wholly
  // inside are dropped instead of written.
  Bitmap& overwrite(int y0, int y1);
  // Rows [srcY, srcY + n) of `src` become rows [dstY, dstY + n) of this canvas, by taking over
  // src's lazy cells where both grids line up; false (nothing done) where they do not.
  bool copyCellRows(PageCanvas& src, int srcY, int dstY, int n);
  // Writes every lazy cell (their images are about to go away).
  void settle();
  // Exchanges pictures and lazy cells, not the observers.
  void swapContents(PageCanvas& other);

 private:
  void tell(int y0, int y1) {
    if (observer_) observer_->rowsChanging(y0, y1);
  }
  bool canMarkCells(Size cell) const;
  void markAllBlack(Size cell);
  void dropMarks();
  void settleRect(Rect r);
  void settleRow(int row, int c0, int c1);

  bool lazy_;
  CanvasObserver* observer_ = nullptr;
  bool exists_ = false;
  Bitmap bitmap_;
  // Lazy cells of the grid: nullptr where the pixels hold the cell.
  Size grid_;
  std::vector<const Color*> marks_;
  int marked_ = 0;
};

}  // namespace tapestra::render
