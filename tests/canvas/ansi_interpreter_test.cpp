// The canvas's ANSI interpreter: bytes in, cells and cursor out.

#include "canvas/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tapestra::canvas {
namespace {

// The span borrows the string's buffer, so it is good only while that string lives; a temporary
// passed straight to feed() lasts until the call returns. The length comes from size(), so a zero
// byte would not end the input.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A cell expected at a place.
struct Expect {
  // Rows and columns count from 0 while the escape sequences count from 1, so ESC[3;5H is expected
  // at row 2, column 4.
  std::int64_t row;
  int column;
  char ch;
  // Ids below 16 are in VGA order, not ANSI order: SGR 31 (red) is expected as 4 and 34 (blue) as
  // 1. Bright adds 8, so bold red is 12.
  ColourId fg, bg;
};

struct Case {
  const char* name;
  std::string bytes;
  int width;
  bool ice;
  std::int64_t rows;  // rows drawn
  // Just the telling cells are listed. A cell that nothing drew reads as a space in 7 on 0, which
  // is how the cases show that something was erased or never written.
  std::vector<Expect> cells;
  std::int64_t cursorRow = -1;  // -1: not checked
  // Read only when cursorRow is 0 or more; set alone, it is not checked.
  int cursorColumn = -1;
};

// CursorMovesAndClamps, traced at width 10: three line ends put ABC on row 3, two up puts Z at row
// 1, column 3, and 99 right stops at column 9 for Y. Y fills the last column, so the cursor wraps
// at once to row 2, where 99 left stops at 0 for X. Three down then puts W at row 5, column 1.
const std::vector<Case>& cases() {
  // The order of the attribute steps shows in the numbers. InverseSwapsThenBrightens has red (4)
  // on blue (1): the swap gives 1 on 4 and bold then lifts the new foreground to 9; brightening
  // first would have given 12 as the background. With iCE, blink adds 8 to the background, so 41
  // becomes 12 and the default 0 becomes 8.
  static const std::vector<Case> all = {
      {"TextAndNewLines",
       "AB\r\nC\nD",
       80,
       false,
       3,
       {{0, 1, 'B', 7, 0}, {1, 0, 'C', 7, 0}, {2, 0, 'D', 7, 0}}},
      {"LoneCarriageReturnOverwrites",
       "MMM\rX",
       80,
       false,
       1,
       {{0, 0, 'X', 7, 0}, {0, 1, 'M', 7, 0}}},
      {"TabGoesToTheNextStop", "A\tB\tC", 80, false, 1, {{0, 8, 'B', 7, 0}, {0, 16, 'C', 7, 0}}},
      {"WrapsAtTheWidthAtOnce",
       "ABCDE\r\nF",
       4,
       false,
       3,
       {{0, 3, 'D', 7, 0}, {1, 0, 'E', 7, 0}, {2, 0, 'F', 7, 0}}},
      {"CursorMovesAndClamps",
       "\r\n\r\n\r\nABC\x1b[2AZ\x1b[99CY\x1b[99DX\x1b[3BW",
       10,
       false,
       6,
       {{3, 2, 'C', 7, 0},
        {1, 3, 'Z', 7, 0},
        {1, 9, 'Y', 7, 0},
        {2, 0, 'X', 7, 0},
        {5, 1, 'W', 7, 0}}},
      {"UpStopsAtTheFirstRow", "\x1b[9999AQ", 80, false, 1, {{0, 0, 'Q', 7, 0}}},
      {"AbsolutePositions",
       "\x1b[3;5HA\x1b[fB\x1b[2;2fC\x1b[7GD\x1b[4dE",
       80,
       false,
       4,
       {{2, 4, 'A', 7, 0},
        {0, 0, 'B', 7, 0},
        {1, 1, 'C', 7, 0},
        {1, 6, 'D', 7, 0},
        {3, 7, 'E', 7, 0}}},
      {"NextAndPreviousLine",
       "AB\x1b[2EC\x1b[1FD",
       80,
       false,
       3,
       {{2, 0, 'C', 7, 0}, {1, 0, 'D', 7, 0}}},
      {"SaveAndRestore",
       "AB\x1b[sCD\r\nEF\x1b[uG",
       80,
       false,
       2,
       {{0, 2, 'G', 7, 0}, {1, 1, 'F', 7, 0}}},
      {"ClearScreenEmptiesTheCanvas",
       "ABC\r\nDEF\x1b[2JX",
       80,
       false,
       1,
       {{0, 0, 'X', 7, 0}, {0, 1, ' ', 7, 0}},
       0,
       1},
      {"EraseLineWithTheBackground",
       "ABCDEF\x1b[3D\x1b[41m\x1b[K",
       8,
       false,
       1,
       {{0, 2, 'C', 7, 0}, {0, 3, ' ', 7, 4}, {0, 7, ' ', 7, 4}}},
      {"EraseToTheCursorAndWholeLine",
       "ABCD\x1b[2D\x1b[1K\r\nEF\x1b[2K",
       8,
       false,
       2,
       {{0, 2, ' ', 7, 0}, {0, 3, 'D', 7, 0}, {1, 0, ' ', 7, 0}}},
      {"InsertBlanksMovesTheRowRight",
       "ABCD\x1b[1;2H\x1b[2@",
       6,
       false,
       1,
       {{0, 0, 'A', 7, 0}, {0, 1, ' ', 7, 0}, {0, 3, 'B', 7, 0}, {0, 5, 'D', 7, 0}}},
      {"ColoursInAnsiOrderBecomeVga",
       "\x1b[31;44mA\x1b[32;43mB\x1b[36;45mC",
       80,
       false,
       1,
       {{0, 0, 'A', 4, 1}, {0, 1, 'B', 2, 6}, {0, 2, 'C', 3, 5}}},
      {"BoldAndItsEnds",
       "\x1b[1;31mA\x1b[22mB\x1b[1mC\x1b[2mD\x1b[1;39mE\x1b[0mF",
       80,
       false,
       1,
       {{0, 0, 'A', 12, 0},
        {0, 1, 'B', 4, 0},
        {0, 2, 'C', 12, 0},
        {0, 3, 'D', 4, 0},
        {0, 4, 'E', 15, 0},
        {0, 5, 'F', 7, 0}}},
      {"BlinkWithoutIceKeepsTheColours",
       "\x1b[5;41mA\x1b[25mB",
       80,
       false,
       1,
       {{0, 0, 'A', 7, 4}, {0, 1, 'B', 7, 4}}},
      {"BlinkWithIceBrightensTheBackground",
       "\x1b[5;41mA\x1b[25mB\x1b[5;49mC",
       80,
       true,
       1,
       {{0, 0, 'A', 7, 12}, {0, 1, 'B', 7, 4}, {0, 2, 'C', 7, 8}}},
      {"InverseSwapsThenBrightens",
       "\x1b[1;31;44;7mA\x1b[27mB",
       80,
       false,
       1,
       {{0, 0, 'A', 9, 4}, {0, 1, 'B', 12, 1}}},
      {"ConcealDrawsTheBackground",
       "\x1b[31;42;8mA\x1b[0mB",
       80,
       false,
       1,
       {{0, 0, 'A', 2, 2}, {0, 1, 'B', 7, 0}}},
      {"BrightCodes",
       "\x1b[91;104mA\x1b[97;100mB\x1b[49;39mC",
       80,
       false,
       1,
       {{0, 0, 'A', 12, 9}, {0, 1, 'B', 15, 8}, {0, 2, 'C', 7, 0}}},
      {"Xterm256Colours",
       "\x1b[38;5;196;48;5;21mA\x1b[38;5;9;48;5;4mB\x1b[38;5;300mC",
       80,
       false,
       1,
       {{0, 0, 'A', 196, 21}, {0, 1, 'B', 12, 1}, {0, 2, 'C', 12, 1}}},
      {"EndMarkerEndsTheArt",
       "AB\x1a"
       "CD",
       80,
       false,
       1,
       {{0, 1, 'B', 7, 0}, {0, 2, ' ', 7, 0}}},
      {"OtherEscapesAreDropped",
       "A\x1b(B\x1b[?7hC\x1b[6nD\x1b"
       "7E\r\n\x1b"
       "8F",
       80,
       false,
       1,
       {{0, 1, 'B', 7, 0}, {0, 2, 'C', 7, 0}, {0, 3, 'D', 7, 0}, {0, 4, 'F', 7, 0}}},
      {"AControlByteIsACharacter",
       "A\x07\x08\x01",
       80,
       false,
       1,
       {{0, 1, '\x07', 7, 0}, {0, 3, '\x01', 7, 0}}},
      {"CursorMovesAloneDrawNoRow", "A\x1b[5B\r\n\r\n", 80, false, 1, {{0, 0, 'A', 7, 0}}},
  };
  return all;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it, a failure would print the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Interpreter : public ::testing::TestWithParam<Case> {};

TEST_P(Interpreter, FillsTheCells) {
  const Case& c = GetParam();
  // Declared before the interpreter that draws on it, so it is destroyed after it.
  CellCanvas canvas(c.width);
  AnsiInterpreter interpreter(canvas, c.ice);
  interpreter.feed(bytesOf(c.bytes));
  // Counts rows drawn, not rows the cursor visited: "A", five down and two line ends still make 1.
  EXPECT_EQ(canvas.rows(), c.rows);
  for (const Expect& e : c.cells) {
    const Cell got = canvas.at(e.row, e.column);
    // The parentheses around Cell{...} keep the macro from splitting its argument at the commas.
    // The cast matches the cell's unsigned character, as plain char may be signed.
    EXPECT_EQ(got, (Cell{e.fg, e.bg, std::uint8_t(e.ch)}))
        << "row " << e.row << " column " << e.column << ": character " << int(got.ch) << " colours "
        << got.fg << "/" << got.bg;
  }
  if (c.cursorRow >= 0) {
    EXPECT_EQ(interpreter.cursorRow(), c.cursorRow);
    EXPECT_EQ(interpreter.cursorColumn(), c.cursorColumn);
  }
}

// The name becomes part of the test's name, so each case needs its own, made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, Interpreter, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Interpreter24Bit, ColoursAreExactAndShared) {
  CellCanvas canvas(80);
  AnsiInterpreter interpreter(canvas, false);
  // A and B ask for one colour in two ways, SGR 38;2 and the "t" sequence whose first number is 1
  // for the foreground and 0 for the background. C and D change only the background, and E's 300
  // does not fit a channel.
  interpreter.feed(bytesOf(
      "\x1b[38;2;255;128;0mA\x1b[1;255;128;0tB\x1b[0;1;2;3tC\x1b[48;2;9;8;7mD\x1b[1;300;0;0tE"));
  const Cell a = canvas.at(0, 0), b = canvas.at(0, 1), c = canvas.at(0, 2), d = canvas.at(0, 3),
             e = canvas.at(0, 4);
  // Exact colours are compared through the canvas, because their ids are handed out there and have
  // no fixed value.
  EXPECT_EQ(canvas.colour(a.fg), rgb(255, 128, 0));
  EXPECT_EQ(a.fg, b.fg) << "the same colour has one id";
  EXPECT_EQ(canvas.colour(c.bg), rgb(1, 2, 3));
  EXPECT_EQ(canvas.colour(d.bg), rgb(9, 8, 7));
  EXPECT_EQ(e.fg, d.fg) << "a channel past 255 leaves the colour as it was";
}

TEST(InterpreterLimits, HugeMovesAndParametersStayWithinTheCanvas) {
  CellCanvas canvas(4096);
  AnsiInterpreter interpreter(canvas, false);
  // The first count is too large even for 64 bits, so it must saturate instead of wrapping round.
  // It stops at column 4095, the second move returns to 0 for X, and the position then clamps its
  // column but keeps row 999998.
  interpreter.feed(bytesOf("\x1b[99999999999999999999C\x1b[2147483647DX\x1b[999999;999999H"));
  EXPECT_EQ(canvas.at(0, 0).ch, 'X');
  EXPECT_EQ(interpreter.cursorRow(), 999998);
  EXPECT_EQ(interpreter.cursorColumn(), 4095);
  interpreter.feed(bytesOf("Y"));
  EXPECT_EQ(canvas.rows(), 999999);
  // A cursor far down costs nothing until it draws, and drawing past the limit is an error.
  CellCanvas tall(80);
  AnsiInterpreter down(tall, false);
  // Row 2000000 can be reached by the cursor; the error belongs to the letter drawn there, not to
  // the move.
  down.feed(bytesOf("\x1b[2000000B"));
  EXPECT_EQ(tall.rows(), 0);
  EXPECT_THROW(down.feed(bytesOf("Z")), CanvasError);
}

TEST(InterpreterLimits, CellsHeldAreBounded) {
  CellCanvas canvas(4096);
  AnsiInterpreter interpreter(canvas, false);
  std::string art;
  // The last X falls on row 1999 * 16 = 31984, far above the row 999998 that the test above draws
  // on. What must throw here is the number of rows spread over a 4096-column canvas, not the
  // distance down.
  for (int i = 0; i < 2000; ++i) art += "X\x1b[16B";
  EXPECT_THROW(interpreter.feed(bytesOf(art)), CanvasError);
}

TEST(InterpreterFeeding, ByteByByteEqualsAllAtOnce) {
  const std::string art = "\x1b[1;33;44mHi\x1b[5;2H\x1b[38;2;1;2;3mthere\x1b[0m\r\n\x1b[41m\x1b[K";
  CellCanvas whole(20), pieces(20);
  AnsiInterpreter a(whole, true), b(pieces, true);
  a.feed(bytesOf(art));
  // Every escape sequence is cut between calls, so the parser has to keep its state and half-read
  // numbers from one byte to the next.
  for (char ch : art) b.feed(std::uint8_t(ch));
  // An assertion, since comparing cells means nothing once the heights differ.
  ASSERT_EQ(whole.rows(), pieces.rows());
  for (std::int64_t r = 0; r < whole.rows(); ++r)
    for (int c = 0; c < 20; ++c) EXPECT_EQ(whole.at(r, c), pieces.at(r, c));
}

}  // namespace
}  // namespace tapestra::canvas
