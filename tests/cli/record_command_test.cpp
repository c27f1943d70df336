// tapestra-cli record on our own small fixtures: the animation's last frame is the display that
// play --display-bmp writes, boxes go to stderr as for play, no progress line off a terminal.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_runner.h"
#include "platform/bitmap.h"
#include "platform/bmp.h"
#include "platform/same_colours.h"

namespace {

using tapestra::testing::sameColours;

namespace fs = std::filesystem;

using tapestra::Bitmap;
using tapestra::testing::ansiFixture;
using tapestra::testing::CliResult;

class RecordCommand : public tapestra::testing::CliTest {};

struct Animation {
  int images = 0;
  int loopExtensions = 0;
  Bitmap last;  // the screen after every image, as giflib reads them
};

Animation readAnimation(const fs::path& p) {
  Animation a;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(p.c_str(), &error);
  if (!gif) return a;
  if (DGifSlurp(gif) == GIF_OK) {
    a.images = gif->ImageCount;
    a.last = Bitmap(gif->SWidth, gif->SHeight);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      for (int e = 0; e < s.ExtensionBlockCount; ++e)
        if (s.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
            std::string(reinterpret_cast<const char*>(s.ExtensionBlocks[e].Bytes), 11) ==
                "NETSCAPE2.0")
          ++a.loopExtensions;
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(gif, i, &gcb);
      const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
      for (int y = 0; y < s.ImageDesc.Height; ++y)
        for (int x = 0; x < s.ImageDesc.Width; ++x) {
          const int v = s.RasterBits[y * s.ImageDesc.Width + x];
          if (v == gcb.TransparentColor) continue;
          const GifColorType c = map->Colors[v];
          a.last.setPixel(s.ImageDesc.Left + x, s.ImageDesc.Top + y,
                          tapestra::rgb(c.Red, c.Green, c.Blue));
        }
    }
  }
  DGifCloseFile(gif, &error);
  return a;
}

TEST_F(RecordCommand, TheLastFrameIsTheDisplayPicture) {
  const std::string ans = ansiFixture("two_pages.ans");
  const CliResult r =
      run("record " + ans + " --font tiny --baud 9600 --fps 10 --out " + (dir_ / "a.gif").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");  // no progress line when stderr is no terminal
  const Animation a = readAnimation(dir_ / "a.gif");
  EXPECT_GT(a.images, 5);
  EXPECT_EQ(a.loopExtensions, 1);

  const CliResult p = run("play " + ans + " --font tiny --display-bmp " +
                          (dir_ / "d.bmp").string() + " --bmp " + (dir_ / "p.bmp").string());
  EXPECT_EQ(p.status, 0) << p.err;
  const Bitmap display = tapestra::readBmpFile((dir_ / "d.bmp").string());
  EXPECT_EQ(display.size(), (tapestra::Size{240, 150}));
  EXPECT_TRUE(sameColours(a.last, display));
  // Two pages: the display shows the view's scrolled rows above the last page's, unlike the
  // page picture alone.
  EXPECT_FALSE(sameColours(display, tapestra::readBmpFile((dir_ / "p.bmp").string())));
}

TEST_F(RecordCommand, BoxesAndFailuresAreSaid) {
  // A mode box: its text on stderr, as play shows it, and the recording goes on.
  CliResult r = run("record " + ansiFixture("mode_box.ans") + " --font tiny --out " +
                    (dir_ / "m.gif").string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Change Screen mode not possible\n");
  EXPECT_GT(readAnimation(dir_ / "m.gif").images, 0);

  // A playback that fails still gives the animation of what it played; the status says it.
  r = run("record " + ansiFixture("truncated.ans") + " --font tiny --out " +
          (dir_ / "t.gif").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(" Could not complete request."), std::string::npos) << r.err;
  EXPECT_GT(readAnimation(dir_ / "t.gif").images, 0);

  r = run("record " + ansiFixture("none.ans") + " --out " + (dir_ / "n.gif").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File not found."), std::string::npos) << r.err;

  r = run("record " + ansiFixture("two_pages.ans") + " --font tiny --out " +
          (dir_ / "no" / "such" / "x.gif").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("x.gif not written"), std::string::npos) << r.err;
}

}  // namespace
