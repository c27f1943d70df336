#pragma once
// Character and attribute pairs, as the text screen's memory holds them, written into a canvas
// left to right and row by row: the attribute's low four bits the foreground, its high four the
// background, whose top bit is blink unless iCE colours make it the bright half. With a font of
// 512 glyphs the foreground's bit 3 also picks the second set.

#include <cstdint>

#include "canvas/cell_canvas.h"

namespace tapestra::canvas {

class AttributeCells {
 public:
  AttributeCells(CellCanvas& canvas, bool ice, bool twoGlyphSets = false)
      : canvas_(canvas), ice_(ice), twoGlyphSets_(twoGlyphSets) {}

  void put(std::uint8_t ch, std::uint8_t attribute) {
    Cell cell;
    cell.ch = ch;
    cell.fg = ColourId(attribute & 0x0F);
    cell.bg = ColourId(ice_ ? attribute >> 4 : (attribute >> 4) & 7);
    if (twoGlyphSets_) cell.glyphSet = (attribute >> 3) & 1;
    canvas_.put(row_, column_, cell);
    if (++column_ == canvas_.width()) {
      column_ = 0;
      ++row_;
    }
    ++cells_;
  }
  std::int64_t cells() const { return cells_; }

 private:
  CellCanvas& canvas_;
  bool ice_;
  bool twoGlyphSets_;
  std::int64_t row_ = 0;
  int column_ = 0;
  std::int64_t cells_ = 0;
};

}  // namespace tapestra::canvas
