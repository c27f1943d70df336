// The escape parser: its lenient reading, the cursor commands and their limits, the boxes.

#include <gtest/gtest.h>

#include "render/player.h"

namespace tapestra::render::testing {
namespace {

TEST(EscapeSequence, CursorCommands) {
  // Each row gives the expected column before the expected row, both counted from 0, while H
  // counts from 1: 10;5H ends at column 4, row 9, and 0;0H at -1, -1. A CR in the input moves one
  // row down and keeps the column. In 2;3;4H the second semicolon is dropped, so the column reads
  // as 34 and becomes 33. C checks only the right edge and D only the left one, which is why
  // negative parameters can leave the page.
  const CursorCase cases[] = {
      {"ESC then a letter: its command without parameter", "\r\r\r" + esc("A"), 0, 2},
      {"every [ is dropped", esc("[[5C"), 5, 0},
      {"C stops at 79", esc("[100C"), 79, 0},
      {"D stops at 0", "abc" + esc("[100D"), 0, 0},
      {"B has no upper limit", esc("[100B"), 0, 100},
      {"A at row 0 stays", esc("[A"), 0, 0},
      {"A with n stops at 0", "\r\r" + esc("[5A"), 0, 0},
      {"negative C moves left without limit", esc("[-5C"), -5, 0},
      {"negative D moves right without limit", std::string(78, 'x') + esc("[-5D"), 83, 0},
      {"leading blanks are part of a number", esc("[  3C"), 3, 0},
      {"hex numbers after $", esc("[$10C"), 16, 0},
      {"a parameter that is no number leaves A in place", "\r\r" + esc("[?1A"), 0, 2},
      {"... and D still applies its limit", esc("[-5C") + esc("[?D"), 0, 0},
      {"H without parameter homes", "ab\r" + esc("[H"), 0, 0},
      {"10;5H", esc("[10;5H"), 4, 9},
      {";5H", "\r\r" + esc("[;5H"), 4, 0},
      {"10;H keeps the column", "abc" + esc("[10;H"), 3, 9},
      {"5H", "abc" + esc("[5H"), 0, 4},
      {"0;0H", esc("[0;0H"), -1, -1},
      {"2;3;4H", esc("[2;3;4H"), 33, 1},
      {"H with a parameter that is no number changes nothing", "ab\r" + esc("[?H"), 2, 1},
      {"s and u", "abc\r" + esc("[s") + "\r\rxy" + esc("[u"), 3, 1},
      {"J homes the cursor", "abc\r\r" + esc("[2J"), 0, 0},
      {"a sequence ended by CR does nothing", "ab" + esc("[5\r"), 2, 0},
      {"the byte after that CR is read normally", "ab" + esc("[5\r") + "\r", 2, 1},
      {"an ESC ends a sequence; [1m is then drawn", esc("[31") + esc("[1m"), 3, 0},
      {"unknown final bytes only count", "a" + esc("[5f") + esc("[6n"), 1, 0},
  };
  for (const auto& c : cases) {
    Player p;
    p.play(c.input);
    EXPECT_EQ(p.state().cursorColumn, c.col) << c.name;
    EXPECT_EQ(p.state().cursorRow, c.row) << c.name;
    // Unreadable parameters and unknown commands must not count as a failed playback.
    EXPECT_FALSE(p.engine.lastPlaybackFailed()) << c.name;
  }
}

TEST(EscapeSequence, CountsAndParamText) {
  Player p;
  p.play("a" + esc("[5f") + esc("[[1;2H"));
  // The letter is 1 byte, ESC [ 5 f is 4, and ESC [ [ 1 ; 2 H is 7: a dropped bracket still counts
  // as a character read.
  EXPECT_EQ(p.state().charCount, 1 + 4 + 7);
  EXPECT_EQ(p.state().escCount, 2);
  EXPECT_EQ(p.state().cursorRow, 0);
  EXPECT_EQ(p.state().cursorColumn, 1);

  Player q;
  q.play(esc("[31") + esc("[1m"));
  EXPECT_EQ(q.state().escCount, 1);  // the second ESC is the first sequence's final byte
  // The parameter text leaves out the bracket but keeps the byte that ended the sequence, here the
  // second ESC.
  EXPECT_EQ(q.state().paramText, "31\x1b");
}

TEST(EscapeSequence, ModeAndKeySequencesShowTheirBoxOnce) {
  Player p;
  p.play(esc("[?7h") + "a" + esc("[=1l") + esc("[0;59;13p"));
  // Both h and l lead to the same text, and the boxes come in the order of the sequences.
  EXPECT_EQ(p.host.messages(), (std::vector<std::string>{std::string("msg:") + kScreenModeMessage,
                                                         std::string("msg:") + kScreenModeMessage,
                                                         std::string("msg:") + kSetKeyMessage}));
  // Only the letter moves the cursor; the three sequences leave it alone.
  EXPECT_EQ(p.state().cursorColumn, 1);
  EXPECT_FALSE(p.engine.lastPlaybackFailed());
}

TEST(EscapeSequence, ABoxBringsTheCellBackToTheProbe) {
  Player p;
  p.engine.set(10, 20);
  p.engine.fitViewToPageImage();
  // The four blanks keep the two letters apart. The a is drawn with 10 pixel cells at x = 40 to
  // 49, the b with 3 pixel cells at x = 15 to 17. Without the blanks the b would land at x = 3 to
  // 5, on top of the a.
  p.play("    a" + esc("[?7h") + "b");
  // The activation after the box: cell 3 x 6 again; the page picture keeps Set's size.
  EXPECT_EQ(p.state().cellWidth, 3);
  EXPECT_EQ(p.state().cellHeight, 6);
  // 80 columns of 3 pixels by 25 rows of 6.
  EXPECT_EQ(p.engine.pageImageSize(), (Size{240, 150}));
  const Bitmap& pic = p.engine.pagePicture();
  EXPECT_EQ(pic.size(), (Size{800, 500}));
  EXPECT_TRUE(cellIs(
      pic, 4, 0, freshCell(*p.painter, 'a', DefaultForeground, kBlack, FontStyle::Bold, {10, 20})));
  EXPECT_TRUE(cellIs(
      pic, 5, 0, freshCell(*p.painter, 'b', DefaultForeground, kBlack, FontStyle::Bold, {3, 6})));
}

// Long sequences are kept short, but read exactly as the full text would be.
TEST(EscapeSequence, LongParametersReadLikeShortOnes) {
  // A number that overflows or has blanks inside it fails to convert, and the cursor stays where
  // it was. The zeros around the second semicolon of H join into one number: 0...09 is 9, so the
  // column is 8, and row 3 becomes 2.
  const CursorCase cases[] = {
      {"many leading blanks", esc("[" + std::string(10000, ' ') + "7C"), 7, 0},
      {"many leading zeros", esc("[" + std::string(10000, '0') + "7C"), 7, 0},
      {"many trailing zeros overflow", esc("[1" + std::string(10000, '0') + "B"), 0, 0},
      {"blanks inside a number fail", esc("[1" + std::string(500, ' ') + "2B"), 0, 0},
      {"long junk in the row part of H", "ab" + esc("[" + std::string(5000, '?') + ";5H"), 2, 0},
      {"zeros on both sides of H's second ;",
       esc("[3;" + std::string(300, '0') + ";" + std::string(300, '0') + "9H"), 8, 2},
      {"many semicolons", esc("[" + std::string(100000, ';') + "5C"), 0, 0},
  };
  for (const auto& c : cases) {
    Player p;
    p.play(c.input);
    EXPECT_EQ(p.state().cursorColumn, c.col) << c.name;
    EXPECT_EQ(p.state().cursorRow, c.row) << c.name;
    // The stored text must stay short even for the last row, which sends 100000 semicolons in one
    // sequence.
    EXPECT_LT(p.state().paramText.size(), 2000u) << c.name;
  }
}

}  // namespace
}  // namespace tapestra::render::testing
