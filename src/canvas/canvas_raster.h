#pragma once
// Draws a cell canvas in pixels, one row at a time, top to bottom, so that a picture of any
// length is encoded as it is drawn and never held whole: the font's glyphs in the canvas's
// colours, an optional ninth pixel column, the legacy aspect (rows stretched by 1.35 as the
// 4:3 screen showed them) and a whole-number scale.

#include <cstdint>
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
};

inline constexpr int kMaxScale = 8;

// The height of `pixelRows` rows shown on the legacy 4:3 screen.
constexpr std::int64_t legacyAspectHeight(std::int64_t pixelRows) {
  return pixelRows * 135 / 100;
}

class CanvasRaster {
 public:
  // Raises CanvasError for a scale outside 1..kMaxScale or a picture past the limits of the
  // picture formats (2^31 - 1 pixels a side).
  CanvasRaster(const CellCanvas& canvas, const BitmapFont& font, RasterOptions options);

  int width() const { return width_; }
  int height() const { return height_; }
  int cellWidth() const { return cellWidth_; }
  // The text rows drawn: the canvas's rows, at least one.
  std::int64_t textRows() const { return textRows_; }

  // Exactly the colours the pixels show, each once, in the order of their colour ids.
  const std::vector<Color>& colours() const { return colours_; }

  // Pixel row y (0 <= y < height()) as indexes into colours(), one byte each; only when
  // colours() holds at most 256. Rows asked in order cost the least.
  void indexRow(int y, std::uint8_t* out);
  // Pixel row y as red, green, blue bytes.
  void rgbRow(int y, std::uint8_t* out);

 private:
  void collectColours();
  // The unscaled row of colour indexes (16-bit, for any number of colours) of source pixel row
  // `sourceY`.
  const std::vector<std::uint16_t>& sourceRow(std::int64_t sourceY);
  std::int64_t sourceRowOf(int y) const;

  const CellCanvas& canvas_;
  RasterOptions options_;
  int glyphHeight_;
  int cellWidth_;
  std::int64_t textRows_;
  std::int64_t sourceHeight_;  // textRows_ * glyphHeight_, before aspect and scale
  std::int64_t aspectHeight_;  // after aspect, before scale
  int width_ = 0;
  int height_ = 0;
  // The glyph a cell draws: its character, in the second set of a 512-glyph font.
  int glyphOf(const Cell& c) const { return c.ch | (c.glyphSet & glyphSetMask_) << 8; }

  // For every glyph and glyph row: cellWidth_ bytes, 1 where the pixel is ink.
  std::vector<std::uint8_t> ink_;
  int glyphSetMask_ = 0;  // 1 for a font of 512 glyphs
  bool glyphHasInk_[512] = {};
  bool glyphHasBlank_[512] = {};
  std::vector<Color> colours_;
  std::vector<std::uint16_t> indexOf_;  // by colour id
  std::vector<std::uint16_t> source_;
  std::int64_t sourceY_ = -1;
};

}  // namespace tapestra::canvas
