// The escape parser (handleEscape), its cursor commands and the colour model (applyColour).

#include <algorithm>
#include <cstdint>
#include <limits>

#include "render/byte_reader.h"
#include "render/engine.h"
#include "render/escape_parser.h"
#include "render/wrap_add.h"

namespace tapestra::render {

namespace {

// How A, B, C and D move the cursor: the coordinate, the direction, and the limit it is held to
// afterwards. A's limit applies only after a move; C and D hold theirs even when the count is
// no number.
struct CursorMove {
  std::int32_t RenderState::*coordinate;
  int direction;
  std::int32_t low, high;
  bool limitWithoutMove;
};

constexpr std::int32_t kNoLimitBelow = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kNoLimitAbove = std::numeric_limits<std::int32_t>::max();
// B has no upper limit: a row below the page starts a new page at the next drawable byte.
constexpr CursorMove kCursorUp{&RenderState::cursorRow, -1, 0, kNoLimitAbove, false};
constexpr CursorMove kCursorDown{&RenderState::cursorRow, 1, kNoLimitBelow, kNoLimitAbove, false};
constexpr CursorMove kCursorRight{&RenderState::cursorColumn, 1, kNoLimitBelow, kLastColumn, true};
constexpr CursorMove kCursorLeft{&RenderState::cursorColumn, -1, 0, kNoLimitAbove, true};

// Without a parameter the cursor moves by one, with one by its number (a negative number moves
// the other way); the arithmetic wraps around as the 32-bit cursor does.
void moveCursor(RenderState& s, const CursorMove& m, const EscapeSequence& seq) {
  std::int32_t& at = s.*m.coordinate;
  bool moved = true;
  if (!seq.hasParameter()) {
    at = wrapAdd(at, m.direction);
  } else if (auto n = seq.number()) {
    at = wrapAdd(at, std::int64_t(m.direction) * *n);
  } else {
    moved = false;
  }
  if (moved || m.limitWithoutMove) at = std::clamp(at, m.low, m.high);
}

// A colour of one table becomes the colour at its place in the other; others stay.
void mapColour(Color& c, const std::array<Color, 8>& from, const std::array<Color, 8>& to) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (colorOnly(c) == from[i]) {
      c = to[i];
      return;
    }
  }
}

void brighten(Color& c) {
  mapColour(c, NormalColors, BrightColors);
}

void darken(Color& c) {
  mapColour(c, BrightColors, NormalColors);
}

}  // namespace

void Engine::handleEscape() {
  RenderState& s = state_;
  escape_.start();
  for (;;) {
    if (transport_) transportGate();
    const int b = reader_->next();
    if (b < 0) {
      s.paramText.assign(escape_.text());
      throw RenderError("The file ends inside an escape sequence");
    }
    ++s.charCount;
    if (escape_.feed(std::uint8_t(b))) break;
  }
  ++s.escCount;
  s.paramText.assign(escape_.text());

  const EscapeSequence seq = escape_.sequence();
  switch (seq.finalByte) {
    case 'H':
      cursorPosition(seq);
      break;
    case 'J':
      clearPage();
      s.cursorColumn = 0;
      s.cursorRow = 0;
      break;
    case 'B':
      moveCursor(s, kCursorDown, seq);
      break;
    case 'A':
      moveCursor(s, kCursorUp, seq);
      break;
    case 'C':
      moveCursor(s, kCursorRight, seq);
      break;
    case 'D':
      moveCursor(s, kCursorLeft, seq);
      break;
    case 's':
      s.savedColumn = s.cursorColumn;
      s.savedRow = s.cursorRow;
      break;
    case 'u':
      s.cursorColumn = s.savedColumn;
      s.cursorRow = s.savedRow;
      break;
    case 'K':
      if (s.cursorColumn <= kEraseLastColumn) drawBlankCells(s.cursorRow, s.cursorColumn);
      break;
    case 'm':
      colourSequence(seq);
      break;
    case 'h':
    case 'l':
      showMessage(kScreenModeMessage);
      break;
    case 'p':
      showMessage(kSetKeyMessage);
      break;
    default:
      break;  // other final bytes only count
  }
  tellPageImage();
}

void Engine::cursorPosition(const EscapeSequence& seq) {
  RenderState& s = state_;
  if (!seq.hasParameter()) {
    s.cursorColumn = 0;
    s.cursorRow = 0;
    return;
  }
  // Positions are 1-based in the file; no limits, a row or column off the page is clipped.
  const PositionParameters p = seq.position();
  if (!p.hasSemicolon) {
    if (p.row) {
      s.cursorRow = wrapAdd(*p.row, -1);
      s.cursorColumn = 0;
    }
    return;
  }
  s.cursorRow = p.row ? wrapAdd(*p.row, -1) : 0;
  if (p.column) s.cursorColumn = wrapAdd(*p.column, -1);
}

void Engine::colourSequence(const EscapeSequence& seq) {
  RenderState& s = state_;
  if (!seq.hasParameter()) {
    probe_.foreground = DefaultForeground;
    probe_.background = kBlack;
    probeChanged();
    return;
  }
  // A part that is no number leaves its slot as an earlier sequence left it.
  const ColourParameters c = seq.colours();
  s.sgrCount = c.count;
  for (int i = 0; i < c.count; ++i)
    if (c.values[std::size_t(i)]) s.sgrParams[std::size_t(i)] = *c.values[std::size_t(i)];

  s.hasForeground = false;
  for (int i = 0; i < s.sgrCount; ++i)
    if (s.sgrParams[std::size_t(i)] >= 30 && s.sgrParams[std::size_t(i)] <= 37)
      s.hasForeground = true;
  for (int i = 0; i < s.sgrCount; ++i) applyColour(s.sgrParams[std::size_t(i)]);
}

void Engine::applyColour(int p) {
  RenderState& s = state_;
  if (p == 0) {
    probe_.style = FontStyle::Plain;
    s.bold = false;
    if (s.sgrCount != 1 && s.hasForeground) {
      darken(probe_.foreground);
    } else {
      probe_.foreground = DefaultForeground;
    }
    probe_.background = kBlack;
  } else if (p == 1) {
    probe_.style = FontStyle::Bold;
    s.bold = true;
    brighten(probe_.foreground);
  } else if (p == 4) {
    probe_.style = FontStyle::Underline;
  } else if (p >= 30 && p <= 37) {
    probe_.foreground =
        s.bold ? BrightColors[std::size_t(p - 30)] : NormalColors[std::size_t(p - 30)];
  } else if (p >= 40 && p <= 47) {
    probe_.background = NormalColors[std::size_t(p - 40)];
  }
  probeChanged();
  tellProbe();
}

}  // namespace tapestra::render
