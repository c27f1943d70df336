#pragma once
// Fills a cell canvas from ANSI bytes as the scene's terminals and renderers do: text wraps at
// the canvas's width, the cursor goes anywhere in the canvas (rows above the current screen
// too) and the canvas grows downward as it goes. Fed one byte at a time, so a view can show the
// piece building up.
//
// Understood: CR, LF (a new line), tab (the next multiple of 8), 0x1A (the end of the art);
// ESC [ with A B C D E F G H f d (cursor), @ (insert blanks), s u (save, restore), J (2J clears the
// canvas), K, m (SGR 0 1 2 5 7 8 22 25 27 30-37 39 40-47 49 90-97 100-107, 38;5 / 48;5 and 38;2 /
// 48;2) and t (0;R;G;B background, 1;R;G;B foreground). Other sequences are read and ignored; every
// other byte is a character.

#include <cstdint>
#include <span>
#include <string_view>

#include "canvas/cell_canvas.h"
#include "render/escape_parser.h"

namespace tapestra::canvas {

inline constexpr std::uint8_t kEndOfArt = 0x1A;

class AnsiInterpreter {
 public:
  // With iCE colours the blink attribute selects the bright backgrounds 8-15; without, blinking
  // text keeps its colours. With `stopAtEndMarker` a 0x1A byte ends the art.
  AnsiInterpreter(CellCanvas& canvas, bool iceColours, bool stopAtEndMarker = true);

  // Takes one byte; false once the art has ended (every later byte is ignored). Raises
  // CanvasError when the art passes the canvas's limits.
  bool feed(std::uint8_t b);
  // Takes bytes until the art ends; the number taken.
  std::size_t feed(std::span<const std::uint8_t> bytes);
  bool ended() const { return ended_; }

  std::int64_t cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

 private:
  void draw(std::uint8_t ch);
  void runSequence(const render::EscapeSequence& sequence);
  void selectGraphicRendition(std::span<const std::int64_t> values, int count);
  void erase(char command, std::int64_t mode);
  // ESC [ n @: n blanks at the cursor, the rest of the row moved right (what passes the width
  // is lost).
  void insertBlanks(std::string_view parameter);
  Cell blank() const;
  ColourId foreground() const;
  ColourId background() const;

  enum class Reading { Text, Escape, Sequence };

  CellCanvas& canvas_;
  bool ice_;
  bool stopAtEndMarker_;
  bool ended_ = false;
  Reading reading_ = Reading::Text;
  render::EscapeParser parser_;

  std::int64_t row_ = 0;
  int column_ = 0;
  std::int64_t savedRow_ = 0;
  int savedColumn_ = 0;
  // The colours as set; bold, blink and inverse apply when a cell is drawn.
  ColourId fg_ = 7;
  ColourId bg_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool inverse_ = false;
  bool conceal_ = false;
};

}  // namespace tapestra::canvas
