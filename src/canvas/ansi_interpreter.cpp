#include "canvas/ansi_interpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "platform/str_to_int.h"

namespace tapestra::canvas {

namespace {

constexpr std::int64_t kNoValue = -1;
// The parser keeps at most 17 parts of a sequence.
constexpr int kMaxParts = render::EscapeParser::kMaxSemicolons + 1;

// SGR 30-37 and 40-47 name the colours in ANSI order; the cells keep the attribute byte's.
constexpr std::array<ColourId, 8> kAnsiToVga = {0, 4, 2, 6, 1, 5, 3, 7};

// The parts of a parameter text as numbers; kNoValue where a part is empty or no number.
int splitParameters(std::string_view text, std::array<std::int64_t, kMaxParts>& values) {
  int count = 0;
  for (;;) {
    const auto semicolon = text.find(';');
    const auto part = text.substr(0, semicolon);
    const auto number = strToInt(part);
    values[std::size_t(count++)] = number && *number >= 0 ? *number : kNoValue;
    if (semicolon == std::string_view::npos || count == kMaxParts) break;
    text.remove_prefix(semicolon + 1);
  }
  return count;
}

// A count of a cursor move: absent or 0 moves by one.
std::int64_t countOf(std::int64_t value) {
  return value <= 0 ? 1 : value;
}

}  // namespace

AnsiInterpreter::AnsiInterpreter(CellCanvas& canvas, bool iceColours, bool stopAtEndMarker)
    : canvas_(canvas), ice_(iceColours), stopAtEndMarker_(stopAtEndMarker) {}

std::size_t AnsiInterpreter::feed(std::span<const std::uint8_t> bytes) {
  std::size_t taken = 0;
  for (const std::uint8_t b : bytes) {
    if (!feed(b)) break;
    ++taken;
  }
  return taken;
}

bool AnsiInterpreter::feed(std::uint8_t b) {
  if (ended_) return false;
  switch (reading_) {
    case Reading::Escape:
      if (b == '[') {
        parser_.start();
        reading_ = Reading::Sequence;
        return true;
      }
      // An escape of another kind is two bytes; of those only ESC 7 and ESC 8 (save and
      // restore the cursor) mean something on a canvas.
      reading_ = Reading::Text;
      if (b == '7') {
        savedRow_ = row_;
        savedColumn_ = column_;
      } else if (b == '8') {
        row_ = savedRow_;
        column_ = savedColumn_;
      } else if (b == render::kEsc) {
        reading_ = Reading::Escape;
      }
      return true;
    case Reading::Sequence:
      // The parser ends a sequence at a letter; the other final bytes of ECMA-48 (@ for an
      // insertion, ` and the like) end it too, so that the text after them is not swallowed.
      if (b >= 0x40 && b <= 0x7E && b != '[' && !std::isalpha(b)) {
        reading_ = Reading::Text;
        if (b == '@') insertBlanks(parser_.text());
        return true;
      }
      if (!parser_.feed(b)) return true;
      reading_ = Reading::Text;
      if (b == render::kEsc) {
        // A sequence cut short by the next one.
        reading_ = Reading::Escape;
        return true;
      }
      if (b != render::kCr) {
        runSequence(parser_.sequence());
        return true;
      }
      break;
    case Reading::Text:
      break;
  }
  switch (b) {
    case render::kEsc:
      reading_ = Reading::Escape;
      break;
    case 13:
      column_ = 0;
      break;
    case 10:
      ++row_;
      column_ = 0;
      break;
    case 9:
      column_ = std::min((column_ / 8 + 1) * 8, canvas_.width() - 1);
      break;
    case kEndOfArt:
      if (stopAtEndMarker_) {
        ended_ = true;
        return false;
      }
      draw(b);
      break;
    default:
      draw(b);
  }
  return true;
}

ColourId AnsiInterpreter::foreground() const {
  ColourId c = inverse_ ? bg_ : fg_;
  if (bold_ && c < 8) c = ColourId(c + 8);
  return c;
}

ColourId AnsiInterpreter::background() const {
  ColourId c = inverse_ ? fg_ : bg_;
  if (ice_ && blink_ && c < 8) c = ColourId(c + 8);
  return c;
}

Cell AnsiInterpreter::blank() const {
  return Cell{fg_, background(), ' '};
}

void AnsiInterpreter::draw(std::uint8_t ch) {
  const ColourId bg = background();
  canvas_.put(row_, column_, Cell{conceal_ ? bg : foreground(), bg, ch});
  // The cursor wraps at once, as DOS did: a line of the full width followed by CR LF leaves a
  // blank line.
  if (++column_ >= canvas_.width()) {
    column_ = 0;
    ++row_;
  }
}

void AnsiInterpreter::runSequence(const render::EscapeSequence& sequence) {
  std::array<std::int64_t, kMaxParts> p;
  const int count = splitParameters(sequence.parameter, p);
  const int lastColumn = canvas_.width() - 1;
  // Rows stay within one past the limit, so that the arithmetic cannot overflow and a write
  // there says the art is too long.
  const auto toRow = [](std::int64_t r) { return std::clamp<std::int64_t>(r, 0, kMaxRows); };
  const auto toColumn = [&](std::int64_t c) {
    return int(std::clamp<std::int64_t>(c, 0, lastColumn));
  };
  switch (sequence.finalByte) {
    case 'A':
      row_ = toRow(row_ - countOf(p[0]));
      break;
    case 'B':
      row_ = toRow(row_ + countOf(p[0]));
      break;
    case 'C':
      column_ = toColumn(std::int64_t(column_) + countOf(p[0]));
      break;
    case 'D':
      column_ = toColumn(std::int64_t(column_) - countOf(p[0]));
      break;
    case 'E':
      row_ = toRow(row_ + countOf(p[0]));
      column_ = 0;
      break;
    case 'F':
      row_ = toRow(row_ - countOf(p[0]));
      column_ = 0;
      break;
    case 'G':
      column_ = toColumn(countOf(p[0]) - 1);
      break;
    case 'H':
    case 'f':
      row_ = toRow(countOf(p[0]) - 1);
      column_ = toColumn((count > 1 ? countOf(p[1]) : 1) - 1);
      break;
    case 'd':
      row_ = toRow(countOf(p[0]) - 1);
      break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    case 'J':
    case 'K':
      erase(sequence.finalByte, p[0] == kNoValue ? 0 : p[0]);
      break;
    case 'm':
      selectGraphicRendition(std::span(p.data(), std::size_t(count)), count);
      break;
    case 't':
      // 24-bit colours as PabloDraw writes them: 0 for the background, 1 for the foreground.
      if (count == 4 && (p[0] == 0 || p[0] == 1) && p[1] >= 0 && p[1] <= 255 && p[2] >= 0 &&
          p[2] <= 255 && p[3] >= 0 && p[3] <= 255) {
        const ColourId c =
            canvas_.rgbColour(rgb(std::uint8_t(p[1]), std::uint8_t(p[2]), std::uint8_t(p[3])));
        (p[0] == 0 ? bg_ : fg_) = c;
      }
      break;
    default:
      break;
  }
}

void AnsiInterpreter::insertBlanks(std::string_view parameter) {
  // The sequence so far has no final byte: its whole text is the parameter.
  std::array<std::int64_t, kMaxParts> p;
  splitParameters(parameter, p);
  const int width = canvas_.width();
  const int n = int(std::min<std::int64_t>(countOf(p[0]), width - column_));
  if (row_ >= kMaxRows) return;
  std::vector<Cell> line(static_cast<std::size_t>(width));
  for (int c = 0; c < width; ++c) line[std::size_t(c)] = canvas_.at(row_, c);
  std::copy_backward(line.begin() + column_, line.end() - n, line.end());
  std::fill(line.begin() + column_, line.begin() + column_ + n, blank());
  for (int c = column_; c < width; ++c) canvas_.put(row_, c, line[std::size_t(c)]);
}

void AnsiInterpreter::erase(char command, std::int64_t mode) {
  const Cell cell = blank();
  const int width = canvas_.width();
  if (command == 'K') {
    if (mode == 0) canvas_.fill(row_, column_, width, cell);
    if (mode == 1) canvas_.fill(row_, 0, column_ + 1, cell);
    if (mode == 2) canvas_.fill(row_, 0, width, cell);
    return;
  }
  if (mode == 2) {
    canvas_.clear();
    row_ = 0;
    column_ = 0;
    return;
  }
  // Erasing below reaches the rows drawn so far; the canvas has nothing beyond them.
  if (mode == 0) {
    canvas_.fill(row_, column_, width, cell);
    for (std::int64_t r = row_ + 1; r < canvas_.rows(); ++r) canvas_.fill(r, 0, width, cell);
  }
  if (mode == 1) {
    for (std::int64_t r = 0; r < row_; ++r) canvas_.fill(r, 0, width, cell);
    canvas_.fill(row_, 0, column_ + 1, cell);
  }
}

void AnsiInterpreter::selectGraphicRendition(std::span<const std::int64_t> values, int count) {
  for (int i = 0; i < count; ++i) {
    const std::int64_t v = values[std::size_t(i)] == kNoValue ? 0 : values[std::size_t(i)];
    if (v == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = blink_ = inverse_ = conceal_ = false;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 2 || v == 22) {
      // Faint is the normal intensity where there are only two.
      bold_ = false;
    } else if (v == 5) {
      blink_ = true;
    } else if (v == 25) {
      blink_ = false;
    } else if (v == 7) {
      inverse_ = true;
    } else if (v == 27) {
      inverse_ = false;
    } else if (v == 8) {
      conceal_ = true;
    } else if (v >= 30 && v <= 37) {
      fg_ = kAnsiToVga[std::size_t(v - 30)];
    } else if (v == 39) {
      fg_ = 7;
    } else if (v >= 40 && v <= 47) {
      bg_ = kAnsiToVga[std::size_t(v - 40)];
    } else if (v == 49) {
      bg_ = 0;
    } else if (v >= 90 && v <= 97) {
      fg_ = ColourId(kAnsiToVga[std::size_t(v - 90)] + 8);
    } else if (v >= 100 && v <= 107) {
      bg_ = ColourId(kAnsiToVga[std::size_t(v - 100)] + 8);
    } else if ((v == 38 || v == 48) && i + 1 < count) {
      ColourId& target = v == 38 ? fg_ : bg_;
      const std::int64_t kind = values[std::size_t(i + 1)];
      if (kind == 5 && i + 2 < count) {
        const std::int64_t n = values[std::size_t(i + 2)];
        if (n >= 0 && n < 16)
          target = ColourId(kAnsiToVga[std::size_t(n % 8)] + (n >= 8 ? 8 : 0));
        else if (n >= 16 && n <= 255)
          target = ColourId(n);
        i += 2;
      } else if (kind == 2 && i + 4 < count) {
        const auto channel = [&](int k) {
          const std::int64_t c = values[std::size_t(i + k)];
          return std::uint8_t(std::clamp<std::int64_t>(c, 0, 255));
        };
        target = canvas_.rgbColour(rgb(channel(2), channel(3), channel(4)));
        i += 4;
      } else {
        i = count;  // an extended colour we cannot read: the rest of it means nothing
      }
    }
  }
}

}  // namespace tapestra::canvas
