// The escape parser (ESCSeq), its cursor commands and the colour model (ESCcolor).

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
constexpr CursorMove kCursorUp{&RenderState::CursorRow, -1, 0, kNoLimitAbove, false};
constexpr CursorMove kCursorDown{&RenderState::CursorRow, 1, kNoLimitBelow, kNoLimitAbove, false};
constexpr CursorMove kCursorRight{&RenderState::CursorCol, 1, kNoLimitBelow, kLastColumn, true};
constexpr CursorMove kCursorLeft{&RenderState::CursorCol, -1, 0, kNoLimitAbove, true};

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

void Engine::ESCSeq() {
  RenderState& s = state_;
  escape_.start();
  for (;;) {
    const int b = reader_->next();
    if (b < 0) {
      s.ParamText.assign(escape_.text());
      throw RenderError("The file ends inside an escape sequence");
    }
    ++s.CharCount;
    if (escape_.feed(std::uint8_t(b))) break;
  }
  ++s.EscCount;
  s.ParamText.assign(escape_.text());

  const EscapeSequence seq = escape_.sequence();
  switch (seq.finalByte) {
    case 'H':
      cursorPosition(seq);
      break;
    case 'J':
      clearPage();
      s.CursorCol = 0;
      s.CursorRow = 0;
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
      s.SavedCol = s.CursorCol;
      s.SavedRow = s.CursorRow;
      break;
    case 'u':
      s.CursorCol = s.SavedCol;
      s.CursorRow = s.SavedRow;
      break;
    case 'K':
      if (s.CursorCol <= kEraseLastColumn) drawBlankCells(s.CursorRow, s.CursorCol);
      break;
    case 'm':
      colourSequence(seq);
      break;
    case 'h':
    case 'l':
      host_.showMessage(kScreenModeMessage);
      break;
    case 'p':
      host_.showMessage(kSetKeyMessage);
      break;
    default:
      break;  // other final bytes only count
  }
  host_.refreshPageImage();
}

void Engine::cursorPosition(const EscapeSequence& seq) {
  RenderState& s = state_;
  if (!seq.hasParameter()) {
    s.CursorCol = 0;
    s.CursorRow = 0;
    return;
  }
  // Positions are 1-based in the file; no limits, a row or column off the page is clipped.
  const PositionParameters p = seq.position();
  if (!p.hasSemicolon) {
    if (p.row) {
      s.CursorRow = wrapAdd(*p.row, -1);
      s.CursorCol = 0;
    }
    return;
  }
  s.CursorRow = p.row ? wrapAdd(*p.row, -1) : 0;
  if (p.column) s.CursorCol = wrapAdd(*p.column, -1);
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
  s.SgrCount = c.count;
  for (int i = 0; i < c.count; ++i)
    if (c.values[std::size_t(i)]) s.SgrParams[std::size_t(i)] = *c.values[std::size_t(i)];

  s.HasForeground = false;
  for (int i = 0; i < s.SgrCount; ++i)
    if (s.SgrParams[std::size_t(i)] >= 30 && s.SgrParams[std::size_t(i)] <= 37)
      s.HasForeground = true;
  for (int i = 0; i < s.SgrCount; ++i) ESCcolor(s.SgrParams[std::size_t(i)]);
}

void Engine::ESCcolor(int p) {
  RenderState& s = state_;
  if (p == 0) {
    probe_.style = FontStyle::Plain;
    s.BoldOn = false;
    if (s.SgrCount != 1 && s.HasForeground) {
      darken(probe_.foreground);
    } else {
      probe_.foreground = DefaultForeground;
    }
    probe_.background = kBlack;
  } else if (p == 1) {
    probe_.style = FontStyle::Bold;
    s.BoldOn = true;
    brighten(probe_.foreground);
  } else if (p == 4) {
    probe_.style = FontStyle::Underline;
  } else if (p >= 30 && p <= 37) {
    probe_.foreground =
        s.BoldOn ? BrightColors[std::size_t(p - 30)] : NormalColors[std::size_t(p - 30)];
  } else if (p >= 40 && p <= 47) {
    probe_.background = NormalColors[std::size_t(p - 40)];
  }
  probeChanged();
  host_.refreshProbe();
}

}  // namespace tapestra::render
