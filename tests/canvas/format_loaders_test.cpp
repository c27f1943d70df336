// The loaders of the formats besides ANSI: which format a file is, the cells each loader makes
// from small byte strings, the file-order build-up, and broken files ending with a message.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "canvas/art_format.h"
#include "canvas/art_loader.h"
#include "canvas/canvas_raster.h"
#include "canvas/embedded_assets.h"
#include "session/scene.h"

namespace tapestra::canvas {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Borrows the string's buffer, so the string must outlive the span. Zero bytes count, which the
// binary formats rely on.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string formatsDir() {
  return std::string(TAPESTRA_TEST_DATA) + "/formats";
}

// The canvas is held by pointer because its width is known only after the layout has been read.
struct Loaded {
  ArtLayout layout;
  std::unique_ptr<CellCanvas> canvas;
};

// Reads `bytes` as a file of `format` whose art is all of them, feeding the data one byte at a
// time.
Loaded load(ArtFormat format, const std::string& bytes, int columns = 80, bool ice = false) {
  LayoutSource source;
  // Head and tail are both the whole file, so a format that keeps its header in front and one that
  // keeps its font and palette at the end each find them.
  source.head = bytesOf(bytes);
  source.tail = bytesOf(bytes);
  source.artBytes = std::int64_t(bytes.size());
  source.columns = columns;
  Loaded l;
  l.layout = readLayout(format, source);
  // As the user's width: binary screens take their width from the record, else 160.
  if (!l.layout.ownColumns) l.layout.columns = columns;
  // Made after the width is settled: an XBin or iCE Draw header brings its own, and the other
  // formats take the caller's.
  l.canvas = std::make_unique<CellCanvas>(l.layout.columns);
  // The file's word on iCE colours wins over the argument, which counts only when the layout says
  // nothing.
  auto loader = makeLoader(format, *l.canvas, l.layout, {l.layout.ice.value_or(ice), true});
  // Only the bytes between dataStart and dataEnd reach the loader, so headers, fonts and palettes
  // are never taken for cells. A loader that returns 0 wants no more.
  for (auto at = std::size_t(l.layout.dataStart); at < std::size_t(l.layout.dataEnd); ++at)
    if (loader->feed(source.head.subspan(at, 1)) == 0) break;
  // Called after an early stop too, so that the loader can close whatever it holds before the
  // cells are read.
  loader->finish();
  return l;
}

TEST(ArtFormats, RecordThenSignatureThenExtension) {
  render::SauceRecord binary, xbin, pcboard, tundra, ansi, none;
  binary.dataType = 5;
  xbin.dataType = 6;
  pcboard.dataType = 1, pcboard.fileType = 4;
  tundra.dataType = 1, tundra.fileType = 8;
  ansi.dataType = 1, ansi.fileType = 1;
  none.dataType = 0;
  // The string is joined from two parts because "\x041" would read the digit as part of the
  // escape.
  const std::string xbinHead = "XBIN\x1a", idfHead = std::string("\x04") + "1.4",
                    tndHead = "\x18TUNDRA24";
  struct Case {
    std::optional<render::SauceRecord> record;
    std::string head, path;
    ArtFormat want;
  };
  // Each row sets one source against a weaker one: a record with a type beats the signature, and a
  // signature beats the extension. The extension is taken from the file name in any case, so
  // "dir.xb/a" has none, and what is left over is ANSI.
  const Case cases[] = {
      {binary, "", "a.ans", ArtFormat::Bin},
      {xbin, "", "a.bin", ArtFormat::XBin},
      {pcboard, "", "a.txt", ArtFormat::PcBoard},
      {tundra, "", "a", ArtFormat::Tundra},
      {ansi, xbinHead, "a.xb", ArtFormat::Ansi},   // the record names the format
      {none, xbinHead, "a.bin", ArtFormat::XBin},  // a record without a type says nothing
      {std::nullopt, idfHead, "a.ans", ArtFormat::Idf},
      {std::nullopt, tndHead, "", ArtFormat::Tundra},
      {std::nullopt, "XBIN", "a.ADF", ArtFormat::Adf},  // no 0x1A: not XBin's signature
      {std::nullopt, "", "dir.xb/a", ArtFormat::Ansi},
      {std::nullopt, "", "A.AVT", ArtFormat::Avatar},
      {std::nullopt, "", "x.Pcb", ArtFormat::PcBoard},
      {std::nullopt, "", "x.asc", ArtFormat::Ascii},
      {std::nullopt, "", "x.nfo", ArtFormat::Ansi},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detectFormat(c.record, bytesOf(c.head), c.path), c.want) << c.path;
  // Goes from name to format and back, so both tables must agree; "xbin" is the format's name in
  // prose, not one that is accepted.
  for (const char* name : {"ans", "asc", "bin", "xb", "adf", "idf", "pcb", "tnd", "avt"})
    EXPECT_EQ(formatName(*formatByName(name)), name);
  EXPECT_FALSE(formatByName("xbin"));
}

struct Expect {
  std::int64_t row;
  int column;
  std::uint8_t ch;
  ColourId fg, bg;
  // Zero unless a 512-glyph font is in use, so the cases can leave it out.
  std::uint8_t glyphSet = 0;
};

struct LoaderCase {
  const char* name;
  ArtFormat format;
  std::string bytes;
  // The width given by the caller. Formats with a width in their header ignore it, which is why a
  // two-column XBin case can say 80.
  int columns;
  // The caller's setting, which an XBin header overrides: attribute 0x9e has background 9 with the
  // non-blink flag 0x08 and 1 without it, though both cases pass false.
  bool ice;
  std::int64_t rows;
  std::vector<Expect> cells;
};

// Eleven bytes: the signature, then width and height with the low byte first, the font height 16
// and the flags. Flag 0x04 means compressed and 0x08 means non-blink, so 0x0C is both.
std::string xbinHeader(int width, int height, int flags) {
  std::string h = "XBIN\x1a";
  for (const int v : {width & 0xFF, width >> 8, height & 0xFF, height >> 8, 16, flags})
    h += char(v);
  return h;
}

// An iCE Draw file of `width` columns and `rows` rows around `body`; its font is blank and its
// palette black.
std::string idf(int width, int rows, const std::string& body) {
  std::string h = std::string("\x04") + "1.4";
  // The corners are inclusive and 16 bits each, low byte first: 3 columns by 2 rows is written as
  // 0, 0, 2, 1.
  for (const int v : {0, 0, width - 1, rows - 1}) h += {char(v & 0xFF), char(v >> 8)};
  // The tail is 256 glyphs of 16 bytes and 16 colours of 3 bytes. It follows the cells, so the
  // loader has to stop before it.
  return h + body + std::string(4096 + 48, '\0');
}

// In an XBin run byte the top two bits give the kind and the low six the count less one. The case
// with every kind reads 0x01 as two pairs, 0x41 as c with two attributes, 0x82 as attribute 5 for
// three letters and 0xc1 as g twice: 2 + 2 + 3 + 2 = 9 cells, exactly 3 by 3. An iCE Draw run is
// the word 1, a count word and one pair, so "\x01\x00\x03\x00r\xc2" makes three cells in 2 on 12.
const std::vector<LoaderCase>& loaderCases() {
  // AvatarCommands overwrites its own letters. B is repeated over columns 1 to 3, and the position
  // 2, 3 counts from 1, so C lands at row 1, column 2. One up puts D at row 0, column 3, two left
  // puts E at column 2, and F then replaces D. Literals are split where the next letter would be
  // read as a hex digit of the escape before it.
  static const std::vector<LoaderCase> all = {
      {"BinPairsWrapAtTheWidth",
       ArtFormat::Bin,
       "A\x1f"
       "B\x9e"
       "C\x07"
       "D",  // the last byte has no attribute: dropped
       2,
       false,
       2,
       {{0, 0, 'A', 15, 1}, {0, 1, 'B', 14, 1}, {1, 0, 'C', 7, 0}, {1, 1, ' ', 7, 0}}},
      {"BinIceBackgrounds", ArtFormat::Bin, "B\x9e", 80, true, 1, {{0, 0, 'B', 14, 9}}},
      {"XBinPlainPairs",
       ArtFormat::XBin,
       xbinHeader(2, 1, 0x08) + "A\x9e"
                                "B\x01",
       80,
       false,
       1,
       {{0, 0, 'A', 14, 9}, {0, 1, 'B', 1, 0}}},
      {"XBinBlinkMode",
       ArtFormat::XBin,
       xbinHeader(1, 1, 0) + "A\x9e",
       80,
       false,
       1,
       {{0, 0, 'A', 14, 1}}},
      {"XBinRunsOfEveryKind",
       ArtFormat::XBin,
       // Pairs, one character, one attribute, one pair; runs go on across rows.
       xbinHeader(3, 3, 0x0C) + "\x01"
                                "a\x01"
                                "b\x02"
                                "\x41"
                                "c\x03\x04"
                                "\x82\x05"
                                "def"
                                "\xc1"
                                "g\x06",
       80,
       false,
       3,
       {{0, 0, 'a', 1, 0},
        {0, 1, 'b', 2, 0},
        {0, 2, 'c', 3, 0},
        {1, 0, 'c', 4, 0},
        {1, 1, 'd', 5, 0},
        {1, 2, 'e', 5, 0},
        {2, 0, 'f', 5, 0},
        {2, 1, 'g', 6, 0},
        {2, 2, 'g', 6, 0}}},
      {"XBinRunCutAtTheDeclaredCells",
       ArtFormat::XBin,
       xbinHeader(2, 1, 0x04) + "\xff"
                                "z\x02"
                                "more",
       80,
       false,
       1,
       {{0, 0, 'z', 2, 0}, {0, 1, 'z', 2, 0}}},
      {"IdfRunsAndThePairsAfter",
       ArtFormat::Idf,
       idf(3, 2,
           "A\x1f\x01\x00\x03\x00"
           "r\xc2"
           "B\x07"s),
       80,
       false,
       2,
       {{0, 0, 'A', 15, 1}, {0, 1, 'r', 2, 12}, {1, 0, 'r', 2, 12}, {1, 1, 'B', 7, 0}}},
      {"IdfStopsAtItsLastRow",
       ArtFormat::Idf,
       idf(2, 1,
           "\x01\x00\x09\x00"
           "r\x07"s),
       80,
       false,
       1,
       {{0, 1, 'r', 7, 0}}},
      {"PcBoardCodes",
       ArtFormat::PcBoard,
       "@X1FA@x4eB@POS:5@C\r\nme@host @X\r\n@POS:9x@XG1",
       80,
       false,
       3,
       {{0, 0, 'A', 15, 1},
        {0, 1, 'B', 14, 4},
        {0, 4, 'C', 14, 4},
        {1, 2, '@', 14, 4},  // an @ of text
        {1, 8, '@', 14, 4},
        {1, 9, 'X', 14, 4},  // @X without digits is text; the line end still ends the line
        {2, 0, '@', 14, 4},
        {2, 6, 'x', 14, 4},
        {2, 8, 'X', 14, 4},
        {2, 9, 'G', 14, 4}}},
      {"PcBoardClearsAndEndsAtTheMarker",
       ArtFormat::PcBoard,
       "gone\r\n\r\n@CLS@@X2Ekept\x1agone",
       80,
       false,
       1,
       {{0, 0, 'k', 14, 2}, {0, 4, ' ', 7, 0}}},
      {"PcBoardIceBackgrounds", ArtFormat::PcBoard, "@X9AB", 80, true, 1, {{0, 0, 'B', 10, 9}}},
      {"AvatarCommands",
       ArtFormat::Avatar,
       "\x16\x01\x1f"
       "A\x19"
       "B\x03"
       "\x16\x08\x02\x03"
       "C\x16\x03"
       "D\x16\x05\x16\x05"
       "E"
       "\x16\x02\x16\x01\x9e"
       "F",
       80,
       true,
       2,
       {{0, 0, 'A', 15, 1},
        {0, 1, 'B', 15, 1},
        {0, 2, 'E', 15, 1},
        {0, 3, 'F', 14, 1},  // ^V^A takes the attribute without its blink bit
        {1, 2, 'C', 15, 1}}},
      {"AvatarClearsAndClearsToTheLineEnd",
       ArtFormat::Avatar,
       "old\x0cnew\r\nxyz\r\x16\x06\x16\x07",
       80,
       false,
       2,
       {{0, 0, 'n', 3, 0}, {1, 0, 'x', 3, 0}, {1, 1, ' ', 3, 0}, {1, 2, ' ', 3, 0}}},
  };
  return all;
}

TEST(FormatLoaders, CellsOfEveryLoader) {
  for (const LoaderCase& c : loaderCases()) {
    // All the cases share one test, so this is what names the failing one.
    SCOPED_TRACE(c.name);
    const Loaded l = load(c.format, c.bytes, c.columns, c.ice);
    EXPECT_EQ(l.canvas->rows(), c.rows);
    for (const Expect& e : c.cells) {
      const Cell cell = l.canvas->at(e.row, e.column);
      EXPECT_EQ(cell.ch, e.ch) << e.row << "," << e.column;
      EXPECT_EQ(cell.fg, e.fg) << e.row << "," << e.column;
      EXPECT_EQ(cell.bg, e.bg) << e.row << "," << e.column;
      EXPECT_EQ(cell.glyphSet, e.glyphSet) << e.row << "," << e.column;
    }
  }
}

TEST(FormatLoaders, TundraPositionsAndTrueColours) {
  std::string t =
      "\x18TUNDRA24"
      "A";
  // The length is given because the bytes contain zeros. Command 6 carries foreground and
  // background as four bytes each, a zero and then red, green and blue, and the letter follows.
  t += std::string("\x06\0\xff\x80\x01\0\x01\x02\x03", 9) + "B";
  // Command 1 moves: row 2 and column 5, counted from 0, high byte first. It carries no colour, so
  // C keeps B's.
  t += std::string("\x01\0\0\0\x02\0\0\0\x05", 9) + "C";
  t += std::string("\x02\0\0\0\x10", 5) + "D";
  // Row 0x00100000 is 1048576, more than a canvas may have.
  t += std::string("\x01\0\x10\0\0\0\0\0\0", 9) + "E";  // past the row limit
  EXPECT_THROW(load(ArtFormat::Tundra, t), CanvasError);
  // Takes off exactly the last command, nine bytes and its letter, to show that the rest of the
  // file loads.
  t.resize(t.size() - 10);
  const Loaded l = load(ArtFormat::Tundra, t);
  EXPECT_EQ(l.canvas->rows(), 3);
  EXPECT_EQ(l.canvas->at(0, 0).ch, 'A');
  const Cell b = l.canvas->at(0, 1), c = l.canvas->at(2, 5), d = l.canvas->at(2, 6);
  EXPECT_EQ(l.canvas->colour(b.fg), rgb(255, 128, 1));
  EXPECT_EQ(l.canvas->colour(b.bg), rgb(1, 2, 3));
  EXPECT_EQ(c.ch, 'C');
  EXPECT_EQ(c.fg, b.fg);
  EXPECT_EQ(l.canvas->colour(d.fg), rgb(0, 0, 16));
}

TEST(FormatLoaders, EmbeddedPalettesAndFonts) {
  const session::SceneOptions options;
  // Constructing the scene is enough here: palette, font and hints are read before any cell is
  // drawn.
  session::SceneBuilder xbin(formatsDir() + "/palette-font.xb", options);
  ASSERT_EQ(xbin.layout().palette.has_value(), true);
  // The fixture stores levels of six bits, which dacLevel widens to eight: 48 becomes 48 * 4 + 48
  // / 16 = 192 + 3 = 195.
  EXPECT_EQ(xbin.canvas().palette()[1], rgb(dacLevel(21), dacLevel(28), dacLevel(35)));
  EXPECT_EQ(dacLevel(63), 255);
  EXPECT_EQ(dacLevel(48), 195);  // the top bits repeated, not rounded: 48 * 255 / 63 is 194.3
  EXPECT_EQ(xbin.font().height(), 16);
  EXPECT_EQ(xbin.hints().font, "embedded");
  EXPECT_TRUE(xbin.hints().ice);  // its non-blink flag

  // ArtWorx's sixteen colours are entries 0-5, 20, 7 and 56-63 of its 64.
  session::SceneBuilder adf(formatsDir() + "/art.adf", options);
  const auto p = adf.canvas().palette();
  // In the fixture, level number n is 5n modulo 64. Colour 6 is entry 20, whose red is level 60,
  // hence 300; colour 8 is entry 56, whose red is level 168, hence 840.
  EXPECT_EQ(p[6], rgb(dacLevel(300 % 64), dacLevel(305 % 64), dacLevel(310 % 64)));
  EXPECT_EQ(p[8], rgb(dacLevel(840 % 64), dacLevel(845 % 64), dacLevel(850 % 64)));

  // Without a font of its own, the 8-row mode's font.
  session::SceneBuilder mode50(formatsDir() + "/mode50.xb", options);
  // The lookup goes by the fonts that can be found where the test runs, so both heights are
  // allowed for.
  EXPECT_EQ(mode50.font().height(), findConsoleFont("cp865-8x8") ? 8 : 16);

  // A 512-glyph font: attribute bit 3 picks the second set, which the picture draws.
  session::SceneBuilder two(formatsDir() + "/font512.xb", options);
  // This part looks at cells, so the data must have been read to its end first.
  two.finish();
  EXPECT_EQ(two.font().glyphCount(), 512);
  const Cell c = two.canvas().at(0, 1);
  // The same bit stays in the foreground and also picks the set. A mismatch stops the test, as the
  // pixels below would be looked up in the wrong glyph.
  ASSERT_EQ(c.glyphSet, (c.fg >> 3) & 1);
  CanvasRaster raster(two.canvas(), two.font(), two.rasterOptions());
  // One byte for each pixel: an index into the raster's colours, not a colour.
  std::vector<std::uint8_t> row(std::size_t(raster.width()));
  for (int y = 0; y < 16; ++y) {
    raster.indexRow(y, row.data());
    for (int x = 0; x < 8; ++x) {
      // The set is the ninth bit of the glyph number: character 0x41 of set 1 is glyph 0x141.
      const bool ink = two.font().glyphInk(c.ch | c.glyphSet << 8, x, y);
      // The cell is in column 1, so its pixels start at 8. Colours are compared instead of
      // indexes, since the raster numbers its colours in its own way.
      EXPECT_EQ(raster.colours()[row[std::size_t(8 + x)]], two.canvas().colour(ink ? c.fg : c.bg));
    }
  }
}

// Every fixture read a byte at a time gives the cells read all at once: the canvas fills in
// file order whatever the steps.
TEST(FormatLoaders, StepByStepEqualsAllAtOnce) {
  for (const auto& e : fs::directory_iterator(formatsDir())) {
    // Passes over the folder of broken files and any script lying beside the art.
    if (!e.is_regular_file() || e.path().extension() == ".py") continue;
    SCOPED_TRACE(e.path().filename().string());
    const session::SceneOptions options;
    session::SceneBuilder whole(e.path().string(), options), steps(e.path().string(), options);
    whole.finish();
    std::int64_t calls = 0;
    while (steps.step(1)) ++calls;
    // More than one working step proves that the file really was read in parts; otherwise the
    // comparison would be of two identical runs.
    EXPECT_GT(calls, 1);
    ASSERT_EQ(steps.canvas().rows(), whole.canvas().rows());
    for (std::int64_t r = 0; r < whole.canvas().rows(); ++r)
      for (int c = 0; c < whole.canvas().width(); ++c)
        ASSERT_EQ(steps.canvas().at(r, c), whole.canvas().at(r, c)) << r << "," << c;
  }
}

TEST(FormatLoaders, BrokenFilesEndWithAMessage) {
  int files = 0;
  for (const auto& e : fs::directory_iterator(formatsDir() + "/hostile")) {
    SCOPED_TRACE(e.path().filename().string());
    ++files;
    std::string message;
    try {
      // Inside the try together with finish(), since a broken header can fail in the constructor
      // and broken data only later.
      session::SceneBuilder scene(e.path().string(), session::SceneOptions());
      scene.finish();
    } catch (const CanvasError& error) {
      // Just the two expected kinds are caught, so an exception of another type fails the test.
      message = error.what();
    } catch (const FontError& error) {
      message = error.what();
    }
    // Still empty if the file loaded without complaint, so that counts as a failure too.
    EXPECT_NE(message, "");
  }
  // Keeps the test from passing because the folder holds few files or none.
  EXPECT_GT(files, 10);
}

TEST(FormatLoaders, TheChosenTypeWinsAndOnlyAnsiIsTheEngines) {
  session::SceneOptions options;
  // Reads a PCBoard file as a binary screen on purpose: the chosen type must beat the extension,
  // and the width of 160 shows that the binary screen's default came with it.
  options.format = ArtFormat::Bin;
  session::SceneBuilder scene(formatsDir() + "/codes.pcb", options);
  EXPECT_EQ(scene.format(), ArtFormat::Bin);
  EXPECT_EQ(scene.canvas().width(), 160);
  EXPECT_FALSE(session::drawnByEngine(formatsDir() + "/codes.pcb"));
  EXPECT_FALSE(session::drawnByEngine(formatsDir() + "/compressed.xb"));
  EXPECT_TRUE(session::drawnByEngine(std::string(TAPESTRA_TEST_DATA) + "/sauce/comments0.ans"));
}

}  // namespace
}  // namespace tapestra::canvas
