/*
 * Writes canvas rows as UTF-8 text with SGR colour codes. appendRow walks the cells and emits a
 * code where a colour differs from the cell before; code() looks the text up by id and ground, and
 * makeCode builds it on first use in the form the terminal takes. Colours that form cannot express
 * are replaced by the nearest one by squared distance.
 */
#include "canvas/terminal_text.h"

#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/cp437.h"

namespace tapestra::canvas {

namespace {

// The UTF-8 text of every CP437 byte; 0x00 is a blank as DOS showed it.
const std::array<std::string, 256>& utf8Letters() {
  static const std::array<std::string, 256> letters = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[b] = b == 0 ? std::string(" ") : cp437ToUtf8(std::uint8_t(b));
    return t;
  }();
  return letters;
}

int distance(Color a, Color b) {
  const int dr = int(redOf(a)) - int(redOf(b));
  const int dg = int(greenOf(a)) - int(greenOf(b));
  const int db = int(blueOf(a)) - int(blueOf(b));
  return dr * dr + dg * dg + db * db;
}

// SGR's colour order (black, red, green, brown, blue, magenta, cyan, grey) of each palette
// index, which counts in the attribute byte's order (blue first).
constexpr int kSgrOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int n) {
  char digits[12];
  int len = 0;
  // Runs at least once, so that 0 gives a digit; the digits come lowest first and are appended in
  // reverse. n must not be negative.
  do {
    digits[len++] = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += digits[--len];
}

}  // namespace

TerminalColours terminalColoursFor(const char* colorterm, const char* term) {
  const std::string_view ct = colorterm ? colorterm : "";
  if (ct == "truecolor" || ct == "24bit") return TerminalColours::TrueColour;
  const std::string_view t = term ? term : "";
  if (t.find("256color") != std::string_view::npos) return TerminalColours::Xterm256;
  return TerminalColours::Sixteen;
}

int nearestXtermColour(Color colour) {
  int best = 16;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 16; i < 256; ++i) {
    const int d = distance(colour, xtermColour(i));
    // The strict comparison keeps the lowest index on a tie.
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// The canvas is held by reference and must outlive this object. The blank row takes its width and
// default cells, grey on black.
TerminalText::TerminalText(const CellCanvas& canvas, TerminalColours colours)
    : canvas_(canvas), colours_(colours), blankRow_(std::size_t(canvas.width())) {}

int TerminalText::nearestPaletteColour(Color colour) const {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < 16; ++i) {
    const int d = distance(colour, canvas_.palette()[std::size_t(i)]);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

std::string TerminalText::makeCode(ColourId id, bool background) const {
  std::string s;
  switch (colours_) {
    case TerminalColours::Sixteen: {
      const int i = id < 16 ? int(id) : nearestPaletteColour(canvas_.colour(id));
      // Bright colours lie 60 above the normal ones: palette index 12 as a foreground is 30 + 60 +
      // 1 = 91, index 1 as a background 40 + 4 = 44.
      appendNumber(s, (background ? 40 : 30) + (i < 8 ? 0 : 60) + kSgrOrder[i & 7]);
      break;
    }
    case TerminalColours::Xterm256: {
      // Ids 0-15 are matched by their colour too, because the canvas's palette may differ from the
      // terminal's own first sixteen.
      const int i = id >= 16 && id < 256 ? int(id) : nearestXtermColour(canvas_.colour(id));
      s = background ? "48;5;" : "38;5;";
      appendNumber(s, i);
      break;
    }
    case TerminalColours::TrueColour: {
      const Color c = canvas_.colour(id);
      s = background ? "48;2;" : "38;2;";
      appendNumber(s, redOf(c));
      s += ';';
      appendNumber(s, greenOf(c));
      s += ';';
      appendNumber(s, blueOf(c));
      break;
    }
  }
  return s;
}

const std::string& TerminalText::code(ColourId id, bool background) {
  // The low bit tells the grounds apart: id 5 has key 10 as a foreground and 11 as a background.
  const std::uint32_t key = std::uint32_t(id) << 1 | (background ? 1u : 0u);
  auto it = codes_.find(key);
  // A text once made is kept, so a palette set later does not reach ids already met. The returned
  // reference stays valid as the map grows.
  if (it == codes_.end()) it = codes_.emplace(key, makeCode(id, background)).first;
  return it->second;
}

void TerminalText::appendRow(std::int64_t r, std::string& out) {
  const Cell* cells = canvas_.row(r);
  if (!cells) cells = blankRow_.data();
  const auto& letters = utf8Letters();
  // Colours no cell has, so the first cell sets both.
  int fg = -1;
  int bg = -1;
  for (int c = 0; c < canvas_.width(); ++c) {
    const Cell& cell = cells[c];
    // Runs of the same colours share one code. When both change they go into one sequence,
    // foreground first, joined by a semicolon.
    if (cell.fg != fg || cell.bg != bg) {
      out += "\x1b[";
      if (cell.fg != fg) out += code(cell.fg, false);
      if (cell.bg != bg) {
        if (cell.fg != fg) out += ';';
        out += code(cell.bg, true);
      }
      out += 'm';
      fg = cell.fg;
      bg = cell.bg;
    }
    // The character alone picks the letter; glyphSet has no effect on the text.
    out += letters[cell.ch];
  }
  out += "\x1b[0m\n";
}

}  // namespace tapestra::canvas
