/*
 * Keeps the cells in chunks of sixteen rows and hands out colour ids. Writes go through
 * writableRow, which checks the limits, makes the chunk if needed and widens both the row count
 * and the range of changed rows. takeChanges hands that range over and starts an empty one. Ids
 * below 256 resolve through the palette or the xterm formula, later ones through the canvas's own
 * table.
 */
#include "canvas/cell_canvas.h"

#include <algorithm>
#include <string>

namespace tapestra::canvas {

const std::array<Color, 16>& vgaPalette() {
  static const std::array<Color, 16> palette = {
      rgb(0, 0, 0),     rgb(0, 0, 170),    rgb(0, 170, 0),    rgb(0, 170, 170),
      rgb(170, 0, 0),   rgb(170, 0, 170),  rgb(170, 85, 0),   rgb(170, 170, 170),
      rgb(85, 85, 85),  rgb(85, 85, 255),  rgb(85, 255, 85),  rgb(85, 255, 255),
      rgb(255, 85, 85), rgb(255, 85, 255), rgb(255, 255, 85), rgb(255, 255, 255),
  };
  return palette;
}

Color xtermColour(int index) {
  if (index < 16 || index > 255) return kBlack;
  if (index >= 232) {
    const auto level = std::uint8_t(8 + 10 * (index - 232));
    return rgb(level, level, level);
  }
  static constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  // Base-6 digits, red the highest: index 208 gives 192, so levels 5, 2, 0 and the colour 255,
  // 135, 0.
  const int cube = index - 16;
  return rgb(kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]);
}

CellCanvas::CellCanvas(int width) : width_(width), palette_(vgaPalette()) {
  if (width < 1 || width > kMaxColumns)
    throw CanvasError("The art's width must be 1 to " + std::to_string(kMaxColumns) +
                      " columns, not " + std::to_string(width));
}

Cell* CellCanvas::writableRow(std::int64_t r) {
  if (r >= kMaxRows)
    throw CanvasError("The art is longer than " + std::to_string(kMaxRows) + " rows");
  const auto chunk = std::size_t(r / kChunkRows);
  // Chunks skipped over stay null pointers, which row() reports as blank rows.
  if (chunk >= chunks_.size()) chunks_.resize(chunk + 1);
  if (!chunks_[chunk]) {
    const std::int64_t cells = kChunkRows * width_;
    // Whole chunks are counted, before the allocation: at 80 columns, one write takes 1280 cells
    // of the limit.
    if (cellsHeld_ + cells > kMaxCells)
      throw CanvasError("The art needs more than " + std::to_string(kMaxCells) +
                        " cells (rows times columns)");
    chunks_[chunk].reset(new Cell[std::size_t(cells)]);
    cellsHeld_ += cells;
  }
  rows_ = std::max(rows_, r + 1);
  noteChange(r);
  return chunks_[chunk].get() + std::size_t(r % kChunkRows) * std::size_t(width_);
}

void CellCanvas::noteChange(std::int64_t r) {
  // Equal bounds mean nothing is noted yet. Otherwise the range only widens: rows 3 and 9 give [3,
  // 10), untouched rows between them included.
  if (changes_.first == changes_.end) {
    changes_.first = r;
    changes_.end = r + 1;
  } else {
    changes_.first = std::min(changes_.first, r);
    changes_.end = std::max(changes_.end, r + 1);
  }
}

void CellCanvas::put(std::int64_t r, int column, Cell cell) {
  if (r < 0 || column < 0 || column >= width_) return;
  writableRow(r)[column] = cell;
}

void CellCanvas::fill(std::int64_t r, int from, int to, Cell cell) {
  from = std::max(from, 0);
  to = std::min(to, width_);
  // An empty range must return before writableRow, which would count the row as drawn.
  if (r < 0 || from >= to) return;
  Cell* cells = writableRow(r);
  std::fill(cells + from, cells + to, cell);
}

// Frees the chunks, so pointers from row() or writableRow end here. The palette and the 24-bit
// colours stay, which keeps ids already handed out valid. The row count is saved first because the
// change range has to cover the rows that vanish.
void CellCanvas::clear() {
  const std::int64_t held = rows_;
  chunks_.clear();
  cellsHeld_ = 0;
  rows_ = 0;
  changes_ = {0, held, true};
}

CellCanvas::Changes CellCanvas::takeChanges() {
  const Changes taken = changes_;
  changes_ = {};
  return taken;
}

ColourId CellCanvas::rgbColour(Color colour) {
  colour = colorOnly(colour);
  if (auto it = rgbIds_.find(colour); it != rgbIds_.end()) return it->second;
  if (rgb_.size() >= std::size_t(kMaxRgbColours))
    throw CanvasError("The art uses more than " + std::to_string(kMaxRgbColours) +
                      " different 24-bit colours");
  // Taken before the push, so the first colour gets 256; the size check above keeps the last at
  // 65535, the most a ColourId holds.
  const auto id = ColourId(kFirstRgbColour + rgb_.size());
  rgb_.push_back(colour);
  rgbIds_.emplace(colour, id);
  return id;
}

Color CellCanvas::colour(ColourId id) const {
  if (id < 16) return palette_[id];
  if (id < kFirstRgbColour) return xtermColour(id);
  const std::size_t i = id - kFirstRgbColour;
  return i < rgb_.size() ? rgb_[i] : kBlack;
}

}  // namespace tapestra::canvas
