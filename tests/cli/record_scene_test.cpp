// record --scene: the canvas's build-up, decoded by giflib and libwebp's demuxer, ends on the
// picture render draws of the same file with the same hints, lasts as long as the bytes take at
// the rate plus the hold, and writes nothing when the picture does not fit the format.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/animation_timeline.h"
#include "cli/cli_runner.h"
#include "platform/png_file.h"

namespace tapestra::testing {
namespace {

class RecordScene : public CliTest {
 protected:
  std::string art(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string out(const std::string& name) { return (dir_ / name).string(); }
};

// The picture as the timelines hold their screens.
std::vector<std::uint32_t> pixelsOf(const Bitmap& b) {
  std::vector<std::uint32_t> p;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const Color c = b.deviceRow(y)[x];
      p.push_back(std::uint32_t(redOf(c)) << 16 | std::uint32_t(greenOf(c)) << 8 | blueOf(c));
    }
  return p;
}

// The length of a recording by the rule of record: frames on a grid of 1 / fps rounded to
// hundredths, the last starting at the first one by which every byte (byte i at (i + 1) x 10 /
// baud seconds) has arrived, then the hold.
int recordingMs(std::int64_t bytes, int baud, int fps, int holdHundredths) {
  for (std::int64_t k = 0;; ++k) {
    const std::int64_t t = (k * 200 + fps) / (2 * fps);
    if (t * baud / 1000 >= bytes) return int(t + holdHundredths) * 10;
  }
}

int totalMs(const Timeline& t) {
  int ms = 0;
  for (const Shown& s : t.screens) ms += s.milliseconds;
  return ms;
}

TEST_F(RecordScene, EndsOnRendersPictureInTheTimeTheBytesTake) {
  // A 24-bit ANSI piece of more colours than a GIF holds: WebP only.
  std::string colourful;
  for (int i = 0; i < 300; ++i)
    colourful += "\x1b[1;" + std::to_string(i % 256) + ";" + std::to_string(i / 256 * 90) + ";7t" +
                 char('A' + i % 26);
  const std::string many = art("many.ans", colourful);
  struct Case {
    std::string file, hints;
    int baud, fps, hold;
    bool gif;
  };
  const Case cases[] = {
      {ansiFixture("two_pages.ans"), "", 9600, 10, 300, true},
      {ansiFixture("two_pages.ans"), "--aspect on --spacing 9 --columns 60 --font tiny", 28800, 25,
       0, true},
      {fixture("formats/screen.bin"), "", 2400, 25, 150, true},
      {fixture("formats/compressed.xb"), "", 14400, 50, 5, true},
      {many, "", 19200, 20, 100, false},
  };
  for (const Case& c : cases) {
    const std::string what = c.file + " " + c.hints;
    const CliResult r = run("render " + c.file + " " + c.hints + " --out " + out("r.png"));
    ASSERT_EQ(r.status, 0) << what << ": " << r.err;
    const std::vector<std::uint32_t> picture = pixelsOf(readPngFile(out("r.png")));
    const std::string record =
        "record " + c.file + " --scene " + c.hints + " --baud " + std::to_string(c.baud) +
        " --fps " + std::to_string(c.fps) + " --hold " + std::to_string(c.hold / 100) + "." +
        std::to_string(c.hold / 10 % 10) + std::to_string(c.hold % 10) + " --out ";
    const std::int64_t bytes = std::int64_t(fs::file_size(c.file));
    const int ms = recordingMs(bytes, c.baud, c.fps, c.hold);
    std::vector<Timeline> made;
    if (c.gif) {
      const CliResult g = run(record + out("s.gif"));
      ASSERT_EQ(g.status, 0) << what << ": " << g.err;
      EXPECT_EQ(g.err, "") << what;
      made.push_back(gifTimeline(dir_ / "s.gif"));
      const Timeline& t = made.back();
      // At most a frame per tick of the grid (and one for the hold).
      EXPECT_LE(t.images, (ms / 10 - c.hold) * c.fps / 100 + 2) << what;
      EXPECT_GE(t.screens.size(), 2u) << what;
      // Every image changes the screen: a tick that changes nothing lengthens the frame before.
      EXPECT_EQ(std::size_t(t.images), t.screens.size()) << what;
      // The frames after the first hold what changed, not the screen.
      EXPECT_LT(t.largestLater, std::int64_t(t.width) * t.height) << what;
    }
    ASSERT_EQ(run(record + out("s.webp")).status, 0) << what;
    made.push_back(webpTimeline(dir_ / "s.webp"));
    for (const Timeline& t : made) {
      ASSERT_FALSE(t.screens.empty()) << what;
      EXPECT_EQ(std::size_t(t.width) * std::size_t(t.height), picture.size()) << what;
      EXPECT_TRUE(t.screens.back().pixels == picture) << what;
      EXPECT_EQ(totalMs(t), ms) << what;
      EXPECT_GE(t.screens.back().milliseconds, c.hold * 10) << what;
    }
  }
}

TEST_F(RecordScene, MaxSecondsEndsItHeld) {
  const std::string file = fixture("formats/compressed.xb");
  ASSERT_EQ(run("render " + file + " --out " + out("r.png")).status, 0);
  const CliResult r = run("record " + file + " --scene --baud 2400 --fps 25 --hold 2 " +
                          "--max-seconds 1 --out " + out("s.gif"));
  ASSERT_EQ(r.status, 0) << r.err;
  const Timeline t = gifTimeline(dir_ / "s.gif");
  // 4402 bytes at 240 a second would take 18 s.
  EXPECT_GE(totalMs(t), 1000 + 2000);
  EXPECT_LE(totalMs(t), 1000 + 2000 + 40);
  EXPECT_GE(t.screens.back().milliseconds, 2000);
}

TEST_F(RecordScene, FailuresSayWhyAndLeaveTheTargetAlone) {
  std::string colourful;
  for (int i = 0; i < 300; ++i)
    colourful += "\x1b[0;" + std::to_string(i % 256) + ";" + std::to_string(i / 256) + ";9t ";
  const std::string many = art("many.ans", colourful);
  // A cell at column 4096 of row 600: 32768 x 9600 pixels, past what WebP is made of; row 5000
  // passes a GIF's 65535 pixels.
  const std::string wide = art("wide.ans", "\x1b[600;4096HX");
  const std::string tall = art("tall.ans", "\x1b[5000;1HX");
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {many + " --out " + out("keep.gif"), "more than a GIF holds (256)"},
      {wide + " --columns 4096 --out " + out("keep.webp"), "16 million pixels"},
      {tall + " --out " + out("keep.gif"), "65535 a side"},
      {out("absent.ans") + " --out " + out("keep.gif"), "absent.ans"},
      {dir_.string() + " --out " + out("keep.gif"), "folder"},
  };
  for (const Case& c : cases) {
    std::ofstream(out("keep.gif")) << "old";
    std::ofstream(out("keep.webp")) << "old";
    const CliResult r = run("record --scene " + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find("not written"), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(slurp(out("keep.gif")), "old") << c.args;
    EXPECT_EQ(slurp(out("keep.webp")), "old") << c.args;
  }
  // The scene's options belong to --scene, and the page's cell size is none of its.
  for (const char* args : {"--columns 40", "--ice on", "--type bin", "--scene --cell 8x16"}) {
    const CliResult r = run("record " + many + " " + args + " --out " + out("x.gif"));
    EXPECT_EQ(r.status, 2) << args << ": " << r.err;
    EXPECT_FALSE(fs::exists(out("x.gif"))) << args;
  }
}

}  // namespace
}  // namespace tapestra::testing
