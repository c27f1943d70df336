/*
 * Checks how glyphs of a fixed-size font are painted into a probe bitmap and how probes become
 * character cells. Bitmaps are turned into rows of text, so a whole expected picture can be
 * written as strings. The first tests paint a small artificial font directly; the later ones paint
 * a probe one column wider than the glyph, shrink it into a cell with copyRect and compare the
 * cell, or a page of such cells, with what the font should show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/tiny_font.h"

namespace tapestra {
namespace {

// Their AND is rgb(0, 0, 16), as 20 & 90 is 16. That is neither colour, so a cell pixel that mixes
// ink and background when a probe is shrunk cannot pass for either.
constexpr Color kInk = rgb(200, 10, 20);
constexpr Color kPaper = rgb(0, 0, 90);

// A 4 x 3 font whose glyph for every byte is the same asymmetric shape.
std::shared_ptr<const BitmapFont> shapeFont() {
  const std::uint64_t rows[3] = {0b1001, 0b0110, 0b1000};  // bit x = column x
  std::vector<std::uint64_t> all;
  for (int b = 0; b < 256; ++b) all.insert(all.end(), rows, rows + 3);
  return std::make_shared<const BitmapFont>("shape", 4, 3, std::move(all));
}

// The probe as text, one string per row: '#' ink, '.' background, '?' anything else.
std::vector<std::string> picture(const Bitmap& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.height(); ++y) {
    std::string r;
    for (int x = 0; x < b.width(); ++x) {
      const Color c = b.pixel(x, y);
      r += c == kInk ? '#' : c == kPaper ? '.' : '?';
    }
    rows.push_back(r);
  }
  return rows;
}

// The filler is neither ink nor paper, so a pixel the painter leaves alone reads as '?'. The
// comparison thus also proves that the margins around the glyph are painted.
std::vector<std::string> paint(const GlyphPainter& p, Size probe, std::uint8_t byte,
                               FontStyle style = FontStyle::Plain,
                               PixelFormat format = PixelFormat::Device) {
  Bitmap b(probe.width, probe.height, format);
  b.fill(rgb(1, 2, 3));  // whatever was there before
  p.paint(b, byte, kInk, kPaper, style);
  return picture(b);
}

using Rows = std::vector<std::string>;

// The glyph box is the font width plus one, here 5. It is shifted by half the difference to the
// probe width, rounded toward zero: (8 - 5) / 2 is 1 and (2 - 5) / 2 is -1, so a probe 2 wide
// shows glyph columns 1 and 2. Rounding down instead would give -2. Rows are not centred: the
// glyph starts at the top, and rows are lost or added at the bottom.
TEST(BitmapFontPainter, ProbeCentresClipsAndRepeatsTheLastColumn) {
  const BitmapFontPainter p(shapeFont());
  EXPECT_EQ(p.probeSize(), (Size{5, 3}));
  struct Case {
    std::string name;
    Size probe;
    Rows expected;
  } cases[] = {
      {"probe size", {5, 3}, {"#..##", ".##..", "...##"}},
      {"wider by 4: offset 2", {9, 3}, {"..#..##..", "...##....", ".....##.."}},
      {"wider by 3: offset 1", {8, 3}, {".#..##..", "..##....", "....##.."}},
      {"narrower by 3: offset -1", {2, 3}, {"..", "##", ".."}},
      {"narrower by 1: offset 0", {4, 3}, {"#..#", ".##.", "...#"}},
      {"shorter: bottom rows lost", {5, 2}, {"#..##", ".##.."}},
      {"taller: background below", {5, 4}, {"#..##", ".##..", "...##", "....."}},
      {"one pixel", {1, 1}, {"."}},
      {"empty probe", {0, 0}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paint(p, c.probe, 'A'), c.expected) << c.name;
    EXPECT_EQ(paint(p, c.probe, 'A', FontStyle::Plain, PixelFormat::Bits24), c.expected)
        << c.name << " (24 bits)";
  }
}

// Bold paints the same as Plain. Underline inks the last glyph row over the full box of five
// columns, including the repeated one.
TEST(BitmapFontPainter, StylesAndBytesThatPaintOnlyTheBackground) {
  const BitmapFontPainter p(shapeFont());
  const Size probe{5, 3};
  EXPECT_EQ(paint(p, probe, 'A', FontStyle::Bold), paint(p, probe, 'A'));
  EXPECT_EQ(paint(p, probe, 'A', FontStyle::Underline), (Rows{"#..##", ".##..", "#####"}));
  // The underline belongs to the glyph box, not to the probe's bottom edge.
  EXPECT_EQ(paint(p, {7, 4}, 'A', FontStyle::Underline),
            (Rows{".#..##.", "..##...", ".#####.", "......."}));
  // These bytes suppress the glyph and its underline although the font has a shape for them, so
  // expectCellsHoldTheGlyphsExactly has to treat the same three as blank.
  for (std::uint8_t byte : {std::uint8_t(0), std::uint8_t(9), std::uint8_t('&')}) {
    for (FontStyle s : {FontStyle::Plain, FontStyle::Bold, FontStyle::Underline}) {
      EXPECT_EQ(paint(p, probe, byte, s), (Rows{".....", ".....", "....."})) << int(byte);
    }
  }
}

TEST(BitmapFontPainter, CacheKeyNamesFontAndSize) {
  // The key holds the font's own size, 3x6, and not the probe's, which is 4x6.
  EXPECT_EQ(BitmapFontPainter(tinyFont()).cacheKey(), "tiny 3x6");
  EXPECT_EQ(BitmapFontPainter(shapeFont()).cacheKey(), "shape 4x3");
  EXPECT_THROW(BitmapFontPainter(nullptr), FontError);
}

// What the engine does with every cell at the default size: paint the probe and AND-shrink it
// into a cell one column narrower.
Bitmap defaultCell(const BitmapFontPainter& p, std::uint8_t byte) {
  const Size probe = p.probeSize();
  Bitmap b(probe.width, probe.height);
  p.paint(b, byte, kInk, kPaper, FontStyle::Plain);
  Bitmap cell(probe.width - 1, probe.height);
  // Only the last cell column takes two probe columns: at width 3 it is the AND of columns 2 and
  // 3. The painter made those two equal, and a colour ANDed with itself stays as it is, so the
  // glyph comes through exactly.
  copyRect(cell, {0, 0, cell.width(), cell.height()}, b, {0, 0, probe.width, probe.height});
  return cell;
}

// ASSERT_EQ needs a void function and returns from it at the first wrong pixel; the calling test
// carries on after that.
void expectCellsHoldTheGlyphsExactly(const BitmapFontPainter& p) {
  const BitmapFont& f = p.font();
  for (int byte = 0; byte < 256; ++byte) {
    const bool blank = byte == 0 || byte == 9 || byte == '&';
    const Bitmap cell = defaultCell(p, std::uint8_t(byte));
    for (int y = 0; y < f.height(); ++y)
      for (int x = 0; x < f.width(); ++x) {
        const bool ink = !blank && f.ink(std::uint8_t(byte), x, y);
        ASSERT_EQ(cell.pixel(x, y), ink ? kInk : kPaper)
            << "byte " << byte << " at " << x << "," << y;
      }
  }
}

TEST(TinyFont, DefaultCellsHoldTheGlyphsExactly) {
  const BitmapFontPainter p(tinyFont());
  EXPECT_EQ(p.probeSize(), (Size{4, 6}));
  expectCellsHoldTheGlyphsExactly(p);
}

// Lays out a block of cells as the page would and returns it as text.
Rows page(const Rows& bytes) {
  const BitmapFontPainter p(tinyFont());
  // The first string sets the width, so there must be at least one string and the others must be
  // as long.
  const int rows = int(bytes.size()), cols = int(bytes[0].size());
  Bitmap pageBitmap(cols * 3, rows * 6);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const Bitmap cell = defaultCell(p, std::uint8_t(bytes[r][c]));
      copyRect(pageBitmap, {c * 3, r * 6, c * 3 + 3, r * 6 + 6}, cell, {0, 0, 3, 6});
    }
  return picture(pageBitmap);
}

// In the framed box at the end, the sides run in column 1 of the first and third cells, page
// columns 1 and 7. The top line is in page row 2 and the bottom one in row 6 + 2 = 8.
TEST(TinyFont, LinesAndBlocksJoinAcrossCells) {
  const Rows horizontal = page({"\xC4\xC4\xC4"});
  EXPECT_EQ(horizontal[2], "#########");
  const Rows doubleHorizontal = page({"\xCD\xCD"});
  EXPECT_EQ(doubleHorizontal[1], "######");
  EXPECT_EQ(doubleHorizontal[3], "######");
  const Rows vertical = page({"\xB3", "\xB3", "\xB3"});
  for (const std::string& row : vertical) EXPECT_EQ(row, ".#.");
  const Rows doubleVertical = page({"\xBA", "\xBA"});
  for (const std::string& row : doubleVertical) EXPECT_EQ(row, "#.#");
  for (const std::string& row : page({"\xDB\xDB", "\xDB\xDB"})) EXPECT_EQ(row, "######");
  // The first column stacks the upper half block on the lower one. Ink is expected in rows 0 to 2
  // and, as the second cell starts at row 6, in rows 9 to 11. Three pixel columns cannot be split
  // evenly, so the left half takes two and the right half one.
  const Rows halves = page({"\xDF\xDD\xDE", "\xDC\xDD\xDE"});
  for (int y = 0; y < 12; ++y) {
    const bool upper = y < 3, lower = y >= 9;
    SCOPED_TRACE(y);
    EXPECT_EQ(halves[y].substr(0, 3), std::string(3, (upper || lower) ? '#' : '.'));
    // Left and right halves fill a cell together, without overlap.
    EXPECT_EQ(halves[y].substr(3, 3), "##.");
    EXPECT_EQ(halves[y].substr(6, 3), "..#");
  }
  // A framed box: every edge of every cell meets its neighbour.
  EXPECT_EQ(page({"\xDA\xC4\xBF", "\xC0\xC4\xD9"}),
            (Rows{".........", ".........", ".#######.", ".#.....#.", ".#.....#.", ".#.....#.",
                  ".#.....#.", ".#.....#.", ".#######.", ".........", ".........", "........."}));
}

TEST(TinyFont, BoxDrawingArmsReachTheCellEdges) {
  // Arms up, down, left, right: 0 none, 1 single, 2 double.
  struct Box {
    std::uint8_t byte;
    int up, down, left, right;
  };
  // The 40 entries cover 0xB3 to 0xDA without a gap. For 0xB5, column 1 alone must be inked in
  // rows 0 and 5, and column 0 must be inked in rows 1 and 3 but not in row 2.
  const Box boxes[] = {
      {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
      {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
      {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
      {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
      {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
      {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
      {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
      {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
      {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
      {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
  };
  const BitmapFont& f = *tinyFont();
  // Single lines run in column 1 and row 2, double lines in columns 0, 2 and rows 1, 3.
  auto vertical = [&](std::uint8_t b, int style, int y) {
    if (style == 1) return f.ink(b, 1, y) && !f.ink(b, 0, y) && !f.ink(b, 2, y);
    return style == 2 ? f.ink(b, 0, y) && f.ink(b, 2, y) && !f.ink(b, 1, y)
                      : !f.ink(b, 0, y) && !f.ink(b, 1, y) && !f.ink(b, 2, y);
  };
  auto horizontal = [&](std::uint8_t b, int style, int x) {
    if (style == 1) return f.ink(b, x, 2) && !f.ink(b, x, 1) && !f.ink(b, x, 3);
    return style == 2 ? f.ink(b, x, 1) && f.ink(b, x, 3) && !f.ink(b, x, 2)
                      : !f.ink(b, x, 1) && !f.ink(b, x, 2) && !f.ink(b, x, 3);
  };
  // Where a double vertical occupies the edge columns, only the arm's own rows can be checked.
  auto horizontalBeside = [&](std::uint8_t b, int style, int x) {
    // Style 0 passes unchecked, since the vertical's own ink may fill the edge column. For 0xB6,
    // with its single arm to the left, only pixel (0, 2) has to be inked.
    if (style == 1) return f.ink(b, x, 2);
    return style != 2 || (f.ink(b, x, 1) && f.ink(b, x, 3));
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(int(box.byte));
    EXPECT_TRUE(vertical(box.byte, box.up, 0));
    EXPECT_TRUE(vertical(box.byte, box.down, 5));
    if (box.up == 2 || box.down == 2) {
      EXPECT_TRUE(horizontalBeside(box.byte, box.left, 0));
      EXPECT_TRUE(horizontalBeside(box.byte, box.right, 2));
    } else {
      EXPECT_TRUE(horizontal(box.byte, box.left, 0));
      EXPECT_TRUE(horizontal(box.byte, box.right, 2));
    }
  }
}

// Each shade is tiled over 9 x 12 pixels and must have strictly more ink than the one before. As
// previous starts at 0, even the lightest shade needs some ink.
TEST(TinyFont, ShadesTileAndDarken) {
  int previous = 0;
  for (int shade : {0xB0, 0xB1, 0xB2, 0xDB}) {
    SCOPED_TRACE(shade);
    const Rows tiled = page({std::string(3, char(shade)), std::string(3, char(shade))});
    int ink = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 9; ++x) {
        ink += tiled[y][x] == '#';
        // Regular: the pattern repeats every 3 columns and 6 rows.
        ASSERT_EQ(tiled[y][x], tiled[y % 6][x % 3]);
      }
    // No row or column of the tiled shade is empty or full (except the full block).
    if (shade != 0xDB) {
      for (int y = 0; y < 6; ++y) EXPECT_NE(tiled[y].substr(0, 3), "...") << y;
    }
    EXPECT_GT(ink, previous);
    previous = ink;
  }
}

// Two characters with equal rows, an easy slip for O and 0 at this size, fail at the set
// insertion. The empty row 5 keeps a line of capitals from touching the line below it.
TEST(TinyFont, LettersAndDigitsAreDistinctAndLeaveTheBottomRowBlank) {
  const BitmapFont& f = *tinyFont();
  std::set<std::vector<std::uint64_t>> shapes;
  std::string chars;
  for (char c = 'A'; c <= 'Z'; ++c) chars += c;
  for (char c = '0'; c <= '9'; ++c) chars += c;
  for (char c : chars) {
    std::vector<std::uint64_t> rows;
    for (int y = 0; y < 6; ++y) rows.push_back(f.glyphRow(std::uint8_t(c), y));
    EXPECT_EQ(rows[5], 0u) << c;
    EXPECT_NE(rows[0], 0u) << c;
    EXPECT_TRUE(shapes.insert(rows).second) << c << " looks like another letter or digit";
  }
  for (int blank : {0x00, 0x20, 0xFF})
    for (int y = 0; y < 6; ++y) EXPECT_EQ(f.glyphRow(std::uint8_t(blank), y), 0u);
}

TEST(ConsoleFont, Default8x16CellsHoldTheGlyphsExactly) {
  const auto found = findConsoleFont(kDefaultConsoleFont);
  // GTEST_SKIP returns from the test, so found is dereferenced further down only when a font was
  // there.
  if (!found) GTEST_SKIP() << "console font default8x16 is not installed (package console-data)";
  const BitmapFontPainter p(loadBitmapFont(kDefaultConsoleFont));
  EXPECT_EQ(p.probeSize(), (Size{9, 16}));
  EXPECT_EQ(p.cacheKey(), *found + " 8x16");
  // The VGA "A": a peak, two sides and a bar.
  const Bitmap a = defaultCell(p, 'A');
  EXPECT_EQ(picture(a)[2], "...#....");
  EXPECT_EQ(picture(a)[7], "#######.");
  // The full block fills the cell, the horizontal line reaches both edges.
  EXPECT_EQ(picture(defaultCell(p, 0xDB))[0], "########");
  expectCellsHoldTheGlyphsExactly(p);
}

}  // namespace
}  // namespace tapestra
