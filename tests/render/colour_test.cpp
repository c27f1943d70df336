// Colour sequences: brighten and darken, the 12 slots modulo 256, styles and bold.

#include <gtest/gtest.h>

#include "render/player.h"

namespace tapestra::render::testing {
namespace {

// One playback and the probe attributes it must leave behind. The style and the bold flag are
// separate: before any sequence the style is already Bold while the flag is false, and 4 after 1
// turns the style to Underline while the flag stays true.
struct ColourCase {
  const char* name;
  std::string input;
  Color fg, bg;
  FontStyle style;
  bool boldOn;
};

TEST(ColourSequence, Table) {
  const Color grey = DefaultForeground, red = NormalColors[1], black = kBlack;
  // Each parameter counts modulo 256: 287 - 256 = 31 and -225 + 256 = 31, so both give red, and
  // 256 acts as 0. A parameter that cannot be read leaves its slot as it was: after 1;2;34 the
  // sequence 0;?;? is applied as 0;2;34, which gives plain style, bold off and blue.
  const ColourCase cases[] = {
      {"before any sequence: bold default grey on black", "", grey, black, FontStyle::Bold, false},
      {"1;31", esc("[1;31m"), BrightColors[1], black, FontStyle::Bold, true},
      {"31;1 sets red, then brightens it", esc("[31;1m"), BrightColors[1], black, FontStyle::Bold,
       true},
      {"31;0 darkens: red stays red", esc("[31;0m"), red, black, FontStyle::Plain, false},
      {"1;31;0 darkens bright red", esc("[1;31;0m"), red, black, FontStyle::Plain, false},
      {"0 alone: default grey", esc("[31m") + esc("[0m"), grey, black, FontStyle::Plain, false},
      {"1;0: default grey", esc("[1;0m"), grey, black, FontStyle::Plain, false},
      {"m alone resets only the colours", esc("[1;44;31m") + esc("[m"), grey, black,
       FontStyle::Bold, true},
      {"1 brightens the default grey", esc("[1m"), BrightColors[7], black, FontStyle::Bold, true},
      {"a second 1 changes nothing", esc("[1m") + esc("[1m"), BrightColors[7], black,
       FontStyle::Bold, true},
      {"4 after 1: underline, still bright", esc("[1m") + esc("[4m") + esc("[32m"), BrightColors[2],
       black, FontStyle::Underline, true},
      {"44: blue background", esc("[44m"), grey, NormalColors[4], FontStyle::Bold, false},
      {"backgrounds are never bright", esc("[1;41m"), BrightColors[7], NormalColors[1],
       FontStyle::Bold, true},
      {"256 is 0", esc("[31m") + esc("[256m"), grey, black, FontStyle::Plain, false},
      {"287 is 31", esc("[287m"), red, black, FontStyle::Bold, false},
      {"-225 is 31", esc("[-225m"), red, black, FontStyle::Bold, false},
      {"parameters that change nothing", esc("[5;7;22;39;49;90;97m"), grey, black, FontStyle::Bold,
       false},
      {"a failed conversion reuses its slot", esc("[31m") + esc("[?m"), red, black, FontStyle::Bold,
       false},
      {"... from an earlier, longer sequence", esc("[1;2;34m") + esc("[0;?;?m"), NormalColors[4],
       black, FontStyle::Plain, false},
      {"parameters after the 12th are ignored", esc("[1;1;1;1;1;1;1;1;1;1;1;1;44m"),
       BrightColors[7], black, FontStyle::Bold, true},
      {"the 12th is applied", esc("[1;1;1;1;1;1;1;1;1;1;1;44m"), BrightColors[7], NormalColors[4],
       FontStyle::Bold, true},
  };
  for (const auto& c : cases) {
    // A new player for each row, because parameter slots and attributes outlive a sequence and
    // would otherwise decide the result of the next row.
    Player p;
    p.play(c.input);
    EXPECT_EQ(p.engine.probe().foreground, c.fg) << c.name;
    EXPECT_EQ(p.engine.probe().background, c.bg) << c.name;
    EXPECT_EQ(p.engine.probe().style, c.style) << c.name;
    EXPECT_EQ(p.state().bold, c.boldOn) << c.name;
  }
}

TEST(ColourSequence, SlotsAndCount) {
  Player p;
  // Fourteen parameters for twelve slots: the count stops at 12 and the last slot holds the 12th
  // value, not the 14th.
  p.play(esc("[1;2;3;4;5;6;7;8;9;10;11;12;13;14m"));
  EXPECT_EQ(p.state().sgrCount, 12);
  EXPECT_EQ(p.state().sgrParams[11], 12);
  p.play(esc("[5;?m"));
  // The count belongs to the latest sequence and includes the parameter that failed to convert.
  EXPECT_EQ(p.state().sgrCount, 2);
  EXPECT_EQ(p.state().sgrParams[0], 5);
  EXPECT_EQ(p.state().sgrParams[1], 2);  // kept from the earlier playback
}

TEST(ColourSequence, CellsTakeTheAttributes) {
  Player p;
  // The second sequence also drops the blue background, so the blank stands on black. The third
  // brings the blue back and leaves the dark yellow and the underline alone.
  p.play(esc("[1;33;44mA") + esc("[0;33;4m ") + esc("[44m") + esc("[K"));
  const Size cell{3, 6};
  const Bitmap& pic = p.engine.pagePicture();
  EXPECT_TRUE(
      cellIs(pic, 0, 0,
             freshCell(*p.painter, 'A', BrightColors[3], NormalColors[4], FontStyle::Bold, cell)));
  // The underline is drawn under a blank, in the foreground colour (darkened yellow).
  const Bitmap blank =
      freshCell(*p.painter, ' ', NormalColors[3], kBlack, FontStyle::Underline, cell);
  EXPECT_TRUE(cellIs(pic, 1, 0, blank));
  // With cells of 3 x 6, x = 3 is the first pixel of column 1 and y = 5 the bottom line of row 0,
  // where the underline lies.
  EXPECT_EQ(pic.pixel(3, 5), NormalColors[3]);
  // K paints blanks in the current background with the underline, up to the last column.
  const Bitmap erased =
      freshCell(*p.painter, ' ', NormalColors[3], NormalColors[4], FontStyle::Underline, cell);
  // Two characters were drawn, so the erasure starts at column 2.
  for (int col = 2; col < 80; ++col) EXPECT_TRUE(cellIs(pic, col, 0, erased)) << col;
  EXPECT_EQ(p.engine.probe().caption, ' ');
}

}  // namespace
}  // namespace tapestra::render::testing
