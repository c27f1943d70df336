// tapestra-cli's GIF side on our own fixtures: the GIF that play --save writes holds exactly the
// pixels of the --bmp picture (decoded by giflib), and gif-info / gif-draw read it back.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_runner.h"
#include "platform/bmp.h"

namespace {

namespace fs = std::filesystem;

using tapestra::testing::CliResult;
using GifCommands = tapestra::testing::CliTest;
using tapestra::testing::ansiFixture;

// Every pixel of the GIF, decoded by giflib, against the BMP picture.
void expectSamePixels(const fs::path& gifPath, const tapestra::Bitmap& picture) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(gifPath.c_str(), &error);
  // ASSERT_* returns from this helper only; the calling test goes on after a failure here.
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(gif->ImageCount, 1);
  const SavedImage& image = gif->SavedImages[0];
  // A GIF image may carry its own colour map, which then takes precedence over the screen's shared
  // one.
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  ASSERT_NE(map, nullptr);
  // The raster is indexed below with the picture's width, which is right only once both sizes are
  // known to agree.
  ASSERT_EQ(image.ImageDesc.Width, picture.width());
  ASSERT_EQ(image.ImageDesc.Height, picture.height());
  // Mismatches are counted so that a wrong 240x150 picture gives one failure rather than up to
  // 36000.
  int mismatches = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const GifColorType c = map->Colors[image.RasterBits[y * picture.width() + x]];
      mismatches += tapestra::rgb(c.Red, c.Green, c.Blue) != picture.pixel(x, y);
    }
  }
  EXPECT_EQ(mismatches, 0);
  DGifCloseFile(gif, &error);
}

TEST_F(GifCommands, SavedGifHoldsThePixelsOfThePicture) {
  std::vector<std::string> fonts = {"tiny"};
  // The console font depends on the machine, so it joins the loop only where it is installed;
  // "tiny" is tested everywhere.
  if (fs::exists("/usr/share/consolefonts/default8x16.psf.gz")) fonts.push_back("default8x16");
  for (const std::string& font : fonts) {
    SCOPED_TRACE(font);
    const fs::path bmp = dir_ / "page.bmp", gif = dir_ / "page.gif";
    // One playback writes both files, so any difference between them comes from the writers and
    // not from two separate runs.
    const CliResult r = run("play " + ansiFixture("two_pages.ans") + " --font " + font + " --bmp " +
                            bmp.string() + " --save " + gif.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const tapestra::Bitmap picture = tapestra::readBmpFile(bmp.string());
    expectSamePixels(gif, picture);

    // gif-draw of that file at its own size gives the picture back.
    const fs::path drawn = dir_ / "drawn.bmp";
    ASSERT_EQ(run("gif-draw " + gif.string() + " " + drawn.string()).status, 0);
    const tapestra::Bitmap back = tapestra::readBmpFile(drawn.string());
    // The loops run over the bounds of back while also reading picture, so the sizes must match
    // first.
    ASSERT_EQ(back.size(), picture.size());
    int mismatches = 0;
    for (int y = 0; y < back.height(); ++y)
      for (int x = 0; x < back.width(); ++x) mismatches += back.pixel(x, y) != picture.pixel(x, y);
    EXPECT_EQ(mismatches, 0);
  }
}

// Status 1 means that a file could not be read, status 2 that the command line was wrong.
TEST_F(GifCommands, InfoDescribesTheTreeAndReportsErrors) {
  const fs::path gif = dir_ / "page.gif";
  ASSERT_EQ(
      run("play " + ansiFixture("two_pages.ans") + " --font tiny --save " + gif.string()).status,
      0);
  CliResult r = run("gif-info " + gif.string());
  EXPECT_EQ(r.status, 0) << r.err;
  // rfind with position 0 tests for a prefix, so whatever follows the first image's line is free.
  // The size comes from 80 columns by 25 rows of 3x6 cells: 80 * 3 = 240 and 25 * 6 = 150.
  EXPECT_EQ(r.out.rfind("size 240x150\nimages 1\nversion 87a\nimage 0: 240x150 at 0,0", 0), 0u)
      << r.out;

  r = run("gif-info " + std::string(TAPESTRA_TEST_DATA) + "/gif/label-f8.gif");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: Unknown extension type\n");

  r = run("gif-draw " + std::string(TAPESTRA_TEST_DATA) + "/gif/label-f8.gif " +
          (dir_ / "x.bmp").string());
  EXPECT_EQ(r.status, 1);
  // A GIF that fails to decode must not leave an output file behind.
  EXPECT_FALSE(fs::exists(dir_ / "x.bmp"));

  EXPECT_EQ(run("gif-info").status, 2);
  EXPECT_EQ(run("gif-draw " + gif.string()).status, 2);
  // The GIF itself is readable here, so the zero side in --size is what gives the 2.
  EXPECT_EQ(run("gif-draw " + gif.string() + " o.bmp --size 0x5").status, 2);
}

}  // namespace
