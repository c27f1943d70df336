/*
 * Checks how console fonts in the PSF1 and PSF2 formats, plain or gzipped, become glyph bits, how
 * code page 437 maps to and from Unicode, and how a font name leads to a file. Fonts are built in
 * memory by fixtures whose pixel pattern depends on the glyph number, so a test can tell which
 * glyph a byte was given. The lookup tests write such fonts into a temporary folder that is made
 * before each test and removed after it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "font_fixtures.h"
#include "platform/bitmap_font.h"
#include "platform/cp437.h"
#include "platform/font_lookup.h"
#include "platform/tiny_font.h"

namespace tapestra {
namespace {

using namespace fixtures;

// Glyph rows as loaded, compared with the pattern of the fixture (first row byte, MSB = left).
void expectGlyph(const BitmapFont& f, std::uint8_t byte, std::uint32_t glyph) {
  for (int y = 0; y < f.height(); ++y) {
    const std::uint8_t bits = patternByte(glyph, y);
    // Column x is bit 7 - x of the file's byte, so column 0 comes from the top bit. Only the first
    // byte of a row is compared, hence the limit of 8; narrower fonts stop at their own width.
    for (int x = 0; x < std::min(8, f.width()); ++x) {
      ASSERT_EQ(f.ink(byte, x, y), ((bits >> (7 - x)) & 1) != 0)
          << "byte " << int(byte) << " glyph " << glyph << " at " << x << "," << y;
    }
  }
}

TEST(PsfFont, Psf1WithoutTableIsInByteOrderPlainAndGzipped) {
  const Bytes plain = psf1(14);
  // The name is the same for both inputs, so gzipped data has to be recognised by its content.
  // Without a table, byte b shows glyph b.
  for (const Bytes& data : {plain, gzip(plain)}) {
    const BitmapFont f = parsePsfFont(data, "t.psf");
    EXPECT_EQ(f.width(), 8);
    EXPECT_EQ(f.height(), 14);
    EXPECT_EQ(f.name(), "t.psf");
    for (int b : {0, 1, 0x41, 0xDB, 0xFF}) expectGlyph(f, std::uint8_t(b), std::uint32_t(b));
  }
}

TEST(PsfFont, Psf1UnicodeTableMapsCp437CodePoints) {
  // 512 glyphs; glyph 300 shows the full block, glyph 2 the letter A and, in a combining
  // sequence only, the light shade; every other glyph has no entry.
  std::vector<std::uint16_t> table;
  // In a PSF1 table 0xFFFF ends a glyph's entry and 0xFFFE starts a combining sequence. Byte 0xB0
  // stands for U+2591, which occurs here only inside a sequence, so it gets no mapping from the
  // table.
  for (int g = 0; g < 512; ++g) {
    if (g == 300) table.push_back(0x2588);
    if (g == 2) table.insert(table.end(), {0x0041, 0xFFFE, 0x2591, 0x0301});
    if (g == 3) table.push_back(0x0041);  // a second glyph for "A": the first one wins
    table.push_back(0xFFFF);
  }
  const Bytes plain = psf1(8, 0x03, table);
  for (const Bytes& data : {plain, gzip(plain)}) {
    const BitmapFont f = parsePsfFont(data, "u.psf");
    expectGlyph(f, 0xDB, 300);
    expectGlyph(f, 'A', 2);
    expectGlyph(f, 0xB0, 0xB0);  // only in a sequence: falls back to glyph b
    expectGlyph(f, 'B', 'B');
  }
}

TEST(PsfFont, Psf2WidthsCountsAndUtf8Table) {
  {
    const BitmapFont f = parsePsfFont(psf2({.height = 10, .width = 5}), "five");
    EXPECT_EQ(f.width(), 5);
    EXPECT_EQ(f.height(), 10);
    expectGlyph(f, 0x41, 0x41);
    // The three unused low bits of each file byte must not turn up as columns 5 to 7.
    for (int y = 0; y < 10; ++y) EXPECT_LT(f.glyphRow(0x41, y), 1u << 5);
  }
  {
    // 12 wide: two bytes per row, the second byte's top nibble forms columns 8..11.
    const BitmapFont f = parsePsfFont(psf2({.height = 3, .width = 12}), "twelve");
    const std::uint8_t second = std::uint8_t(patternByte('x', 1) + 1);
    for (int x = 8; x < 12; ++x) EXPECT_EQ(f.ink('x', x, 1), ((second >> (15 - x)) & 1) != 0);
  }
  {
    // Fewer than 256 glyphs: the bytes beyond them are blank.
    const BitmapFont f = parsePsfFont(psf2({.count = 100, .height = 4, .width = 8}), "short");
    expectGlyph(f, 99, 99);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(f.glyphRow(100, y), 0u);
  }
  {
    // 300 glyphs, UTF-8 table: glyph 299 is the double-line corner, glyph 1 has a sequence.
    Bytes table;
    // 0xFF ends an entry and 0xFE starts a sequence. E2 95 94 decodes to 0x2000 + 0x540 + 0x14 =
    // U+2554, which is byte 0xC9. U+2588 appears only in a sequence, so 0xDB keeps its own glyph.
    // In glyph 7 the lead byte has no valid continuation, yet the q after it must still be found.
    for (int g = 0; g < 300; ++g) {
      if (g == 299) table.insert(table.end(), {0xE2, 0x95, 0x94});  // U+2554
      if (g == 1) table.insert(table.end(), {'a', 0xFE, 0xE2, 0x96, 0x88});
      if (g == 7) table.insert(table.end(), {0xE2, 0x28, 'q'});  // malformed, then "q"
      table.push_back(0xFF);
    }
    const Bytes plain = psf2({.flags = 1, .count = 300, .height = 6, .width = 8}, table);
    for (const Bytes& data : {plain, gzip(plain)}) {
      const BitmapFont f = parsePsfFont(data, "utf8");
      expectGlyph(f, 0xC9, 299);
      expectGlyph(f, 'a', 1);
      expectGlyph(f, 0xDB, 0xDB);
      expectGlyph(f, 'q', 7);
    }
  }
}

TEST(PsfFont, BadFontsRaiseFontErrorNamingTheFile) {
  Bytes zeros(5 << 20, 0);  // a gzip bomb: 5 MiB of zeros compress to a few KiB
  Bytes truncatedGzip = gzip(psf1(16));
  truncatedGzip.resize(truncatedGzip.size() / 2);
  Bytes corruptGzip = gzip(psf1(16));
  // Offset 20 lies past gzip's fixed ten-byte header, so the magic number stays intact and the
  // damage shows only during unpacking.
  corruptGzip[20] ^= 0xFF;
  corruptGzip[21] ^= 0xFF;
  Bytes truncatedPsf1 = psf1(16);
  truncatedPsf1.pop_back();
  Bytes truncatedPsf2 = psf2({});
  truncatedPsf2.pop_back();
  std::vector<std::uint16_t> openTable(255, 0xFFFF);  // one glyph's entry missing
  Bytes openUtf8Table(255, 0xFF);
  const Bytes cutHeader(truncatedPsf2.begin(), truncatedPsf2.begin() + 20);

  struct Case {
    std::string name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"wrong magic", {'B', 'M', 0, 0, 0, 0, 0, 0}},
      {"PSF1 header only", {0x36, 0x04, 0}},
      {"PSF1 height 0", {0x36, 0x04, 0, 0}},
      {"PSF1 height 65", psf1(65)},
      {"PSF1 truncated glyphs", truncatedPsf1},
      {"PSF1 table truncated", psf1(4, 0x02, openTable)},
      {"PSF2 header cut", cutHeader},
      {"PSF2 width 0", psf2({.width = 0})},
      {"PSF2 width 65", psf2({.width = 65})},
      {"PSF2 height 0", psf2({.height = 0})},
      {"PSF2 height 1000000", psf2({.height = 1000000})},
      {"PSF2 no glyphs", psf2({.count = 0})},
      {"PSF2 65537 glyphs", psf2({.count = 65537, .height = 1, .width = 1})},
      {"PSF2 char size mismatch", psf2({.charSize = 7})},
      {"PSF2 header size 16", psf2({.headerSize = 16})},
      {"PSF2 header size beyond the file", psf2({.headerSize = 0x7FFFFFFF})},
      {"PSF2 truncated glyphs", truncatedPsf2},
      {"PSF2 table truncated", psf2({.flags = 1}, openUtf8Table)},
      {"gzip truncated", truncatedGzip},
      {"gzip corrupt", corruptGzip},
      {"gzip bomb", gzip(zeros)},
      {"gzip of nothing", gzip({})},
  };
  for (const Case& c : cases) {
    try {
      // An exception of another type would not be caught here and would end the whole test, so
      // failures in decompression must arrive as FontError too.
      parsePsfFont(c.data, "bad.psf");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.psf"), std::string::npos) << c.name;
    }
  }
}

// The low codes checked here stand for DOS pictures, not control characters. The round trip also
// proves that no two bytes share a code point, since the way back could return only one of them. A
// character outside the page, such as U+20AC, gives an empty result.
TEST(Cp437, TableCoversTheDosGlyphsAndRoundTrips) {
  EXPECT_EQ(cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(cp437ToUnicode(0x0F), U'\u263C');
  EXPECT_EQ(cp437ToUnicode(0x1F), U'\u25BC');
  EXPECT_EQ(cp437ToUnicode('A'), U'A');
  EXPECT_EQ(cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(cp437ToUnicode(0xB0), U'\u2591');
  EXPECT_EQ(cp437ToUnicode(0xC4), U'\u2500');
  EXPECT_EQ(cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(cp437ToUnicode(0xFF), U'\u00A0');
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(std::uint8_t(b))), std::uint8_t(b)) << b;
  }
  EXPECT_FALSE(unicodeToCp437(U'\u20AC'));
  EXPECT_EQ(cp437ToUtf8(0xDB), "\xE2\x96\x88");
  EXPECT_EQ(cp437ToUtf8(0x82), "\xC3\xA9");
  EXPECT_EQ(cp437ToUtf8('&'), "&");
}

class FontLookup : public ::testing::Test {
 protected:
  // The process number in the folder name keeps test processes that run at the same time apart.
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() / ("tapestra-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const Bytes& data) {
    const auto path = dir_ / name;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test loads it. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path.string();
  }
  std::filesystem::path dir_;
};

// A bare name is completed with .psf or .psf.gz inside the given folder; a full path is used as it
// is, and the folder plays no part. Either way the loaded font is named by its full path. The tiny
// font is compared by pointer, so both calls must give the same object.
TEST_F(FontLookup, FindsTinyConsoleNamesAndPaths) {
  write("small.psf.gz", gzip(psf1(12)));
  write("plain.psf", psf2({.height = 9, .width = 6}));
  const std::string dir = dir_.string();
  EXPECT_EQ(loadBitmapFont("tiny", dir), tinyFont());
  EXPECT_EQ(loadBitmapFont("small", dir)->height(), 12);
  EXPECT_EQ(loadBitmapFont("small.psf.gz", dir)->height(), 12);
  EXPECT_EQ(loadBitmapFont("plain", dir)->width(), 6);
  const auto byPath = loadBitmapFont(dir + "/plain.psf", "/nonexistent");
  EXPECT_EQ(byPath->width(), 6);
  EXPECT_EQ(byPath->name(), dir + "/plain.psf");
  EXPECT_EQ(loadBitmapFont("small", dir)->name(), dir + "/small.psf.gz");
}

TEST_F(FontLookup, MissingOrBrokenFontsGiveClearErrors) {
  write("broken.psf", {1, 2, 3});
  const std::string dir = dir_.string();
  for (const char* name : {"nosuchfont", "", "../etc", "/nonexistent/x.psf"}) {
    try {
      loadBitmapFont(name, dir);
      ADD_FAILURE() << name;
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()), "") << name;
    }
  }
  EXPECT_THROW(loadBitmapFont("broken", dir), FontError);
  EXPECT_THROW(loadBitmapFont(dir, dir), FontError);  // a folder is not a font
}

// The default name depends on the file being there, so a damaged file is still named, while
// loading falls back to the tiny font. The last step replaces that file and expects it to load, so
// a failed attempt must not be remembered.
TEST_F(FontLookup, DefaultIsTheConsoleFontWhenInstalledElseTiny) {
  const std::string dir = dir_.string();
  EXPECT_EQ(defaultBitmapFontName(dir), "tiny");
  EXPECT_EQ(loadDefaultBitmapFont(dir), tinyFont());
  write("default8x16.psf.gz", {0x1F, 0x8B, 0});  // damaged: the program still starts
  EXPECT_EQ(defaultBitmapFontName(dir), "default8x16");
  EXPECT_EQ(loadDefaultBitmapFont(dir), tinyFont());
  write("default8x16.psf.gz", gzip(psf1(16)));
  EXPECT_EQ(loadDefaultBitmapFont(dir)->height(), 16);
}

}  // namespace
}  // namespace tapestra
