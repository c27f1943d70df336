#pragma once
// A canvas as a UTF-8 terminal shows it: each cell's CP437 letter as its Unicode character (the
// control bytes as the graphics DOS drew for them) in SGR colours, one line per row. Each line
// ends with the attributes reset, so no row colours the next.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/cell_canvas.h"

namespace tapestra::canvas {

enum class TerminalColours {
  Sixteen,     // 30-37 / 90-97 foregrounds, 40-47 / 100-107 backgrounds
  Xterm256,    // 38;5 / 48;5 with the nearest of the xterm colours 16-255
  TrueColour,  // 38;2 / 48;2 with each cell's exact colour
};

// What a terminal takes, from its COLORTERM and TERM (either may be null): 24-bit for
// COLORTERM truecolor or 24bit, 256 colours for a TERM naming 256color, else the sixteen.
TerminalColours terminalColoursFor(const char* colorterm, const char* term);

// The nearest xterm colour (16-255) to a colour, by squared distance.
int nearestXtermColour(Color colour);

class TerminalText {
 public:
  TerminalText(const CellCanvas& canvas, TerminalColours colours);

  // Appends row `r` (blank when never drawn): its cells, a reset and a newline.
  void appendRow(std::int64_t r, std::string& out);

 private:
  // The SGR parameter text selecting a colour id as a foreground or a background.
  const std::string& code(ColourId id, bool background);
  std::string makeCode(ColourId id, bool background) const;
  int nearestPaletteColour(Color colour) const;

  const CellCanvas& canvas_;
  TerminalColours colours_;
  // The codes of colour ids met so far, foreground and background.
  std::unordered_map<std::uint32_t, std::string> codes_;
  std::vector<Cell> blankRow_;
};

}  // namespace tapestra::canvas
