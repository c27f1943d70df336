// tapestra-cli render as a user runs it: the whole piece as one picture, checked by libpng and
// giflib.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "cli/cli_runner.h"
#include "platform/png_file.h"

namespace tapestra::testing {
namespace {

namespace fs = std::filesystem;

// Runs the command on small art written into dir_, then reads the picture back and compares it
// with known colours or with another run's picture. Status 2 stands for a bad argument and 1 for a
// render that failed; the failing cases also check that no picture appeared or that an older one
// survived.
class RenderCommand : public CliTest {
 protected:
  // Binary mode and a std::string keep escape, 0x1A and zero bytes as given. The temporary stream
  // closes at the end of its statement, so the file is complete before run() gets the path.
  std::string art(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string out(const std::string& name) { return (dir_ / name).string(); }
};

Color at(const Bitmap& b, int x, int y) {
  return colorOnly(b.deviceRow(y)[x]);
}

std::set<Color> coloursOf(const Bitmap& b) {
  std::set<Color> all;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) all.insert(at(b, x, y));
  return all;
}

// giflib's reading of the first image, as colours.
std::vector<Color> gifPixels(const std::string& path, int& width, int& height) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_TRUE(gif);
  // EXPECT_TRUE does not stop the function, so this return must; width and height then keep the
  // caller's values.
  if (!gif) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  width = gif->SWidth;
  height = gif->SHeight;
  const SavedImage& image = gif->SavedImages[0];
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  std::vector<Color> pixels;
  for (int i = 0; i < width * height; ++i) {
    const GifColorType c = map->Colors[image.RasterBits[i]];
    pixels.push_back(rgb(c.Red, c.Green, c.Blue));
  }
  // Frees the raster and the colour map, so the pixels are copied out first.
  DGifCloseFile(gif, &error);
  return pixels;
}

TEST_F(RenderCommand, BadArgumentsNameTheOption) {
  const std::string file = art("a.ans", "A");
  for (const char* args :
       {"--columns 0", "--columns 4097", "--columns wide", "--scale 0", "--scale 9", "--ice maybe",
        "--spacing 10", "--aspect 1", "--format bmp"}) {
    const CliResult r = run("render " + file + " --out " + out("a.png") + " " + args);
    EXPECT_EQ(r.status, 2) << args;
    // Cuts the case at its first space: "--columns 4097" must give a message with "--columns" in
    // it.
    EXPECT_NE(r.err.find(std::string(args).substr(0, std::string(args).find(' '))),
              std::string::npos)
        << args << ": " << r.err;
  }
  EXPECT_EQ(run("render " + file).status, 2);
  EXPECT_FALSE(fs::exists(out("a.png")));
}

TEST_F(RenderCommand, FailuresSayWhyAndWriteNothing) {
  struct Case {
    std::string args, says;
  };
  // Red runs through 0 to 255 before green steps up: i = 255 gives (255, 0, 9) and i = 256 gives
  // (0, 1, 9), so all 300 colours differ. 0xDB is the full block, which shows nothing but its
  // foreground.
  const std::string many = [] {
    std::string s;
    for (int i = 0; i < 300; ++i)
      s += "\x1b[38;2;" + std::to_string(i % 256) + ";" + std::to_string(i / 256) + ";9m\xdb";
    return s;
  }();
  const std::string colourful = art("colourful.ans", many);
  // Moving down 1000000 from the first row puts the X on row 1000001, one past the limit.
  const std::string tall = art("tall.ans", "\x1b[1000000BX");
  const std::string bad_font = art("a.ans", "A");
  for (const Case& c : std::initializer_list<Case>{
           {"render " + out("missing.ans") + " --out " + out("o.png"), "missing.ans"},
           {"render " + dir_.string() + " --out " + out("o.png"), "folder"},
           {"render " + colourful + " --out " + out("o.gif"), "more than a GIF holds"},
           {"render " + tall + " --out " + out("o.png"), "longer than 1000000 rows"},
           {"render " + bad_font + " --font /nonexistent/font.psf --out " + out("o.png"),
            "/nonexistent/font.psf"},
       }) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
  // Must stay before the PNG run below, which does write o.png.
  EXPECT_FALSE(fs::exists(out("o.png")));
  EXPECT_FALSE(fs::exists(out("o.gif")));
  // A failed write leaves an older picture of the name as it was.
  std::ofstream(out("kept.gif")) << "older";
  EXPECT_EQ(run("render " + colourful + " --out " + out("kept.gif")).status, 1);
  EXPECT_EQ(slurp(out("kept.gif")), "older");
  // Past 256 colours the PNG holds them exactly, as RGB.
  ASSERT_EQ(run("render " + colourful + " --out " + out("o.png")).status, 0);
  // The 300 block colours plus the black of the cells never written.
  EXPECT_EQ(coloursOf(readPngFile(out("o.png"))).size(), 301u);
}

TEST_F(RenderCommand, TwentyFourBitColoursAreExactAndThePaletteHoldsJustTheColoursUsed) {
  // The blocks show only their foreground and the closing space only its background, so each cell
  // is one flat colour. Four cells at --columns 4 leave no unwritten cell to add black.
  const std::string file =
      art("rgb.ans", "\x1b[38;2;12;34;56m\xdb\x1b[1;200;100;50t\xdb\x1b[0;1;31m\xdb\x1b[44m ");
  const CliResult r = run("render " + file + " --columns 4 --out " + out("rgb.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("32 x 16 pixels, 4 colours"), std::string::npos) << r.out;
  const Bitmap p = readPngFile(out("rgb.png"));
  // Cell n covers x from 8n to 8n + 7, so x = 8n + 3 falls inside it: 3, 11, 19 and 27.
  EXPECT_EQ(at(p, 3, 5), rgb(12, 34, 56));
  EXPECT_EQ(at(p, 11, 5), rgb(200, 100, 50));
  EXPECT_EQ(at(p, 19, 5), rgb(255, 85, 85));  // bold red in the VGA palette
  EXPECT_EQ(at(p, 27, 5), rgb(0, 0, 170));
  EXPECT_EQ(coloursOf(p), (std::set<Color>{rgb(12, 34, 56), rgb(200, 100, 50), rgb(255, 85, 85),
                                           rgb(0, 0, 170)}));
}

TEST_F(RenderCommand, NinthColumnScaleAndGif) {
  // Full block, horizontal line, a letter, in colour on blue; the fourth wraps to row 2.
  const std::string file = art("nine.ans", "\x1b[33;44m\xdb\xc4\x41\xb3");
  ASSERT_EQ(run("render " + file + " --columns 3 --out " + out("8.png")).status, 0);
  ASSERT_EQ(run("render " + file + " --columns 3 --spacing 9 --out " + out("9.png")).status, 0);
  ASSERT_EQ(
      run("render " + file + " --columns 3 --spacing 9 --scale 3 --out " + out("9x3.png")).status,
      0);
  ASSERT_EQ(run("render " + file + " --columns 3 --spacing 9 --out " + out("9.gif")).status, 0);
  const Bitmap eight = readPngFile(out("8.png")), nine = readPngFile(out("9.png")),
               big = readPngFile(out("9x3.png"));
  ASSERT_EQ(eight.width(), 24);
  ASSERT_EQ(nine.width(), 27);
  ASSERT_EQ(nine.height(), 32);
  const Color blue = rgb(0, 0, 170);
  for (int y = 0; y < 32; ++y) {
    for (int cell = 0; cell < 3; ++cell) {
      for (int x = 0; x < 8; ++x) EXPECT_EQ(at(nine, cell * 9 + x, y), at(eight, cell * 8 + x, y));
      const Color ninth = at(nine, cell * 9 + 8, y), eighth = at(nine, cell * 9 + 7, y);
      // 0xDB and 0xC4 (0xC0-0xDF) repeat their eighth column; the rest leave it background,
      // and so does 0xB3, which lies outside that range. Cells never written are black.
      const Color background = y < 16 || cell == 0 ? blue : kBlack;
      // Takes 0xDB and 0xC4; the other branch gets the A, the wrapped 0xB3 and the two unwritten
      // cells beside it.
      if (y < 16 && cell < 2)
        EXPECT_EQ(ninth, eighth) << "cell " << cell << " row " << y;
      else
        EXPECT_EQ(ninth, background) << "cell " << cell << " row " << y;
    }
  }
  ASSERT_EQ(big.width(), 81);
  ASSERT_EQ(big.height(), 96);
  // Each pixel becomes a 3 x 3 block, so (80, 95) must equal (26, 31). ASSERT stops at the first
  // difference instead of reporting thousands.
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x) ASSERT_EQ(at(big, x, y), at(nine, x / 3, y / 3));
  // If the GIF does not open, these zeros make the size checks fail before the empty vector is
  // indexed.
  int w = 0, h = 0;
  const std::vector<Color> gif = gifPixels(out("9.gif"), w, h);
  ASSERT_EQ(w, 27);
  ASSERT_EQ(h, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(gif[std::size_t(y * w + x)], at(nine, x, y));
}

TEST_F(RenderCommand, HintsComeFromTheRecord) {
  // 40 columns, iCE, 9-pixel letters, legacy aspect; the art blinks on red.
  const std::string art_bytes = "\x1b[5;41mX";
  std::string rec = "SAUCE00";
  rec += std::string("Title").append(30, ' ') + std::string(20, ' ') + std::string(20, ' ') +
         "20240101";
  // Low byte first: le(40, 2) gives 0x28 0x00.
  const auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(v >> (8 * i) & 0xFF);
    return s;
  };
  // 0x0D packs three hints: bit 0 is iCE, bits 1-2 hold 2 for 9-pixel letters and bits 3-4 hold 1
  // for the legacy aspect. Zero bytes come from std::string's count form, since a literal would
  // end at the first one.
  rec += le(std::uint32_t(art_bytes.size()), 4) + "\x01\x01" + le(40, 2) + le(1, 2) +
         std::string(4, '\0') + std::string(1, '\0') + "\x0D" + std::string(22, '\0');
  // 7 + 35 + 20 + 20 + 8 + 4 + 2 + 4 + 4 + 1 + 1 + 22 = 128. The fields are found by position, so
  // one short field would shift every hint after it.
  ASSERT_EQ(rec.size(), 128u);
  const std::string file = art("hinted.ans", art_bytes + "\x1a" + rec);
  ASSERT_EQ(run("render " + file + " --out " + out("h.png")).status, 0);
  const Bitmap p = readPngFile(out("h.png"));
  EXPECT_EQ(p.width(), 360);
  EXPECT_EQ(p.height(), 21);  // 16 rows stretched by 1.35
  EXPECT_EQ(at(p, 0, 0), rgb(255, 85, 85)) << "iCE: blinking red is the bright background";
  // Each option contradicts the record and wins: 2 columns of 8 pixels are 16 wide, the 16 rows
  // stay unstretched, and blinking red keeps its dark background.
  ASSERT_EQ(run("render " + file + " --ice off --aspect off --spacing 8 --columns 2 --out " +
                out("plain.png"))
                .status,
            0);
  const Bitmap plain = readPngFile(out("plain.png"));
  EXPECT_EQ(plain.width(), 16);
  EXPECT_EQ(plain.height(), 16);
  EXPECT_EQ(at(plain, 0, 0), rgb(170, 0, 0));
  const CliResult info = run("info " + file);
  EXPECT_NE(info.out.find("40 columns, iCE colours on, 9-pixel letters, legacy aspect on"),
            std::string::npos)
      << info.out;
}

}  // namespace
}  // namespace tapestra::testing
