#pragma once
// The scene's picture of a piece before it is drawn in pixels: a grid of character cells of the
// art's width that grows downward as the art reaches new rows. Rows are kept in chunks made on
// the first write, so a cursor sent far down costs nothing until something is drawn there, and
// the cells kept are bounded whatever the input asks for.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/color.h"

namespace tapestra::canvas {

class CanvasError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A colour of a cell: 0-15 the art's sixteen colours (the VGA palette unless the file brings
// its own), 16-255 the xterm cube and greys, from 256 on the canvas's own 24-bit colours.
using ColourId = std::uint16_t;
inline constexpr ColourId kFirstRgbColour = 256;
inline constexpr int kMaxRgbColours = 65536 - kFirstRgbColour;

inline constexpr int kMaxColumns = 4096;
inline constexpr std::int64_t kMaxRows = 1'000'000;
// The cells held at once: a million rows of 80 columns.
inline constexpr std::int64_t kMaxCells = 80'000'000;

struct Cell {
  ColourId fg = 7;
  ColourId bg = 0;
  std::uint8_t ch = ' ';
  // Which 256 glyphs of a 512-glyph font draw `ch`: 0 the first, 1 the second.
  std::uint8_t glyphSet = 0;
  bool operator==(const Cell&) const = default;
};
// Canvases of a million rows are held whole: the cell stays six bytes.
static_assert(sizeof(Cell) == 6);

// The VGA text palette the art was drawn in (levels 0, 85, 170, 255; brown 170, 85, 0), in the
// order of the attribute byte: black, blue, green, cyan, red, magenta, brown, light grey, then
// the bright ones.
const std::array<Color, 16>& vgaPalette();
// The colour of an xterm 256-colour index 16-255 (the 6 x 6 x 6 cube, then 24 greys).
Color xtermColour(int index);

class CellCanvas {
 public:
  // Raises CanvasError for a width outside 1..kMaxColumns.
  explicit CellCanvas(int width);

  int width() const { return width_; }
  // The last row drawn + 1.
  std::int64_t rows() const { return rows_; }

  // A row of width() cells, or nullptr for a row nothing was ever written to (all blank).
  const Cell* row(std::int64_t r) const {
    const auto chunk = std::size_t(r / kChunkRows);
    if (r < 0 || chunk >= chunks_.size() || !chunks_[chunk]) return nullptr;
    return chunks_[chunk].get() + std::size_t(r % kChunkRows) * std::size_t(width_);
  }
  Cell at(std::int64_t r, int column) const {
    const Cell* cells = row(r);
    return cells && column >= 0 && column < width_ ? cells[column] : Cell{};
  }

  // Writes one cell; the row counts as drawn. Raises CanvasError past kMaxRows rows or
  // kMaxCells cells. Columns outside the width are ignored.
  void put(std::int64_t r, int column, Cell cell);
  // Writes cells [from, to) of a row; the row counts as drawn.
  void fill(std::int64_t r, int from, int to, Cell cell);
  // Blanks everything: no row is drawn any more.
  void clear();

  // The id of a 24-bit colour (red in the lowest byte), the same id for the same colour. Raises
  // CanvasError when the canvas already holds kMaxRgbColours of them.
  ColourId rgbColour(Color colour);
  Color colour(ColourId id) const;
  // The sixteen colours 0-15; the VGA palette until a file brings its own.
  const std::array<Color, 16>& palette() const { return palette_; }
  void setPalette(const std::array<Color, 16>& palette) { palette_ = palette; }

  // Rows written since the last takeChanges(), for a view drawn while the canvas fills:
  // [first, end), empty when nothing changed. A clear reports every row held before.
  struct Changes {
    std::int64_t first = 0;
    std::int64_t end = 0;
    bool cleared = false;
  };
  Changes takeChanges();

 private:
  static constexpr std::int64_t kChunkRows = 16;
  Cell* writableRow(std::int64_t r);
  void noteChange(std::int64_t r);

  int width_;
  std::int64_t rows_ = 0;
  std::vector<std::unique_ptr<Cell[]>> chunks_;
  std::int64_t cellsHeld_ = 0;
  std::array<Color, 16> palette_;
  std::vector<Color> rgb_;
  std::unordered_map<Color, ColourId> rgbIds_;
  Changes changes_;
};

}  // namespace tapestra::canvas
