#pragma once
// Draws a cell canvas in pixels, one row at a time and from several threads at once, so that a
// picture of any length is encoded as it is drawn and never held whole: the font's glyphs in
// the canvas's colours, an optional ninth pixel column, the legacy aspect (rows stretched by
// 1.35 as the 4:3 screen showed them) and a whole-number scale.

#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/cell_canvas.h"
#include "platform/bitmap_font.h"
#include "platform/color.h"

namespace tapestra::canvas {

struct RasterOptions {
  // Letters 9 pixels wide: glyphs 0xC0-0xDF repeat their last column, others leave it
  // background.
  bool ninthColumn = false;
  bool legacyAspect = false;
  int scale = 1;  // 1..kMaxScale, exact pixel replication
  // The text rows the picture shows; 0: the canvas's (at least one). A picture of a canvas that
  // is still filling keeps the size of the finished one.
  std::int64_t textRows = 0;
};

inline constexpr int kMaxScale = 8;

// The height of `pixelRows` rows shown on the legacy 4:3 screen.
constexpr std::int64_t legacyAspectHeight(std::int64_t pixelRows) {
  return pixelRows * 135 / 100;
}

class CanvasRaster {
 public:
  // Raises CanvasError for a scale outside 1..kMaxScale, a font wider than 32 pixels or a
  // picture past the limits of the picture formats (2^31 - 1 pixels a side). The canvas must
  // not change while the raster is in use.
  CanvasRaster(const CellCanvas& canvas, const BitmapFont& font, RasterOptions options);

  int width() const { return width_; }
  int height() const { return height_; }
  int cellWidth() const { return cellWidth_; }
  // The text rows drawn: the canvas's rows, at least one.
  std::int64_t textRows() const { return textRows_; }

  // Exactly the colours the pixels show, each once, in the order of their colour ids.
  const std::vector<Color>& colours() const { return colours_; }

  // Pixel row y (0 <= y < height()) as indexes into colours(), packed `depth` (4 or 8) bits a
  // pixel, the leftmost in the high bits; only when the colours fit the depth. Safe to call
  // from several threads at once.
  void indexRow(int y, std::uint8_t* out, int depth = 8) const;
  // Pixel row y as red, green, blue bytes.
  void rgbRow(int y, std::uint8_t* out) const;

  // The text row that pixel row y shows, and the pixel rows [first, end) that show text rows
  // [from, to).
  std::int64_t textRowOf(int y) const { return sourceRowOf(y) / glyphHeight_; }
  std::pair<int, int> pixelRowsOf(std::int64_t from, std::int64_t to) const;
  // Pixel row y of cells [from, to) of `cells` (a text row of the canvas's width, or nullptr
  // for a blank one) as device colours, the colours looked up in the canvas as it is now: for
  // pictures of a canvas while it fills, or of a copy of its cells (whose colour ids are the
  // canvas's). `out` takes (to - from) x cellWidth() x scale pixels.
  void paintCells(int y, const Cell* cells, int from, int to, Color* out) const;

 private:
  void collectColours();
  std::int64_t sourceRowOf(int y) const;
  // The glyph a cell draws: its character, in the second set of a 512-glyph font.
  int glyphOf(const Cell& c) const { return c.ch | (c.glyphSet & glyphSetMask_) << 8; }
  // The glyph row's pixels of one cell, bit x for column x (ninth column included).
  std::uint32_t bits(const Cell& c, int glyphY) const {
    return bits_[std::size_t(glyphOf(c)) * std::size_t(glyphHeight_) + std::size_t(glyphY)];
  }
  // The unscaled row of 8-bit indexes of source pixel row `sourceY`.
  void sourceIndexes(std::int64_t sourceY, std::uint8_t* out) const;

  const CellCanvas& canvas_;
  RasterOptions options_;
  int glyphHeight_;
  int cellWidth_;
  std::int64_t textRows_;
  std::int64_t sourceHeight_;  // textRows_ * glyphHeight_, before aspect and scale
  std::int64_t aspectHeight_;  // after aspect, before scale
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> bits_;
  int glyphSetMask_ = 0;  // 1 for a font of 512 glyphs
  bool glyphHasInk_[512] = {};
  bool glyphHasBlank_[512] = {};
  std::vector<Color> colours_;
  std::vector<std::uint16_t> indexOf_;  // by colour id
  // Eight pixels of a glyph row as bytes: 0xFF where the bit is set.
  std::uint64_t spread_[256];
};

}  // namespace tapestra::canvas
