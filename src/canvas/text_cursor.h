#pragma once
// The cursor and colours of the text formats other than ANSI (PCBoard, Avatar): characters drawn
// at the cursor in an attribute byte's colours, wrapping at the width, CR, LF and tab as DOS
// took them.

#include <algorithm>
#include <cstdint>

#include "canvas/cell_canvas.h"

namespace tapestra::canvas {

class TextCursor {
 public:
  TextCursor(CellCanvas& canvas, bool ice) : canvas_(canvas), ice_(ice) {}

  std::uint8_t attribute = 7;

  void draw(std::uint8_t ch) {
    canvas_.put(row, column, Cell{ColourId(attribute & 0x0F), background(), ch});
    if (++column == canvas_.width()) {
      column = 0;
      ++row;
    }
  }
  // CR, LF and tab; false for any other byte.
  bool control(std::uint8_t b) {
    if (b == 13) {
      column = 0;
    } else if (b == 10) {
      ++row;
      column = 0;
    } else if (b == 9) {
      column = std::min((column / 8 + 1) * 8, canvas_.width() - 1);
    } else {
      return false;
    }
    return true;
  }
  ColourId background() const { return ColourId(ice_ ? attribute >> 4 : (attribute >> 4) & 7); }
  Cell blank() const { return Cell{ColourId(attribute & 0x0F), background(), ' '}; }
  // Rows stay within one past the limit, so that the arithmetic cannot overflow and a write
  // there says the art is too long.
  void moveTo(std::int64_t r, std::int64_t c) {
    row = std::clamp<std::int64_t>(r, 0, kMaxRows);
    column = int(std::clamp<std::int64_t>(c, 0, canvas_.width() - 1));
  }
  void clear() {
    canvas_.clear();
    row = 0;
    column = 0;
  }
  CellCanvas& canvas() { return canvas_; }

  std::int64_t row = 0;
  int column = 0;

 private:
  CellCanvas& canvas_;
  bool ice_;
};

}  // namespace tapestra::canvas
