// Files that end with a metadata record play up to where the art ends, with everything the end
// of the file does happening there; asked to, the engine plays every byte as before.

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "platform/bitmap_font_painter.h"
#include "platform/bmp.h"
#include "platform/tiny_font.h"
#include "render/player.h"

namespace tapestra::render::testing {
namespace {

std::string fixture(const std::string& name) {
  return std::string(TAPESTRA_TEST_DATA) + "/sauce/" + name;
}

// A file played from disk as the command line plays it, with our tiny font.
struct FilePlay {
  explicit FilePlay(const std::string& name, bool allBytes = false, bool playSave = false)
      : engine(host, std::make_shared<BitmapFontPainter>(tinyFont())) {
    host.playSaveOn = playSave;
    engine.activate();
    engine.chooseFile(fixture(name));
    engine.fitViewToPageImage();
    engine.setPlayAllBytes(allBytes);
    engine.play();
  }
  FakeHost host;
  Engine engine;
};

TEST(SaucePlayback, TheRecordIsNoPartOfThePicture) {
  // 25 full rows of art: drawn, the metadata would start a page of its own.
  FilePlay art("full_page_art.ans", false, true);
  FilePlay withRecord("full_page.ans", false, true);
  EXPECT_FALSE(withRecord.engine.lastPlaybackFailed());
  EXPECT_EQ(withRecord.engine.state().charCount, 1325);
  EXPECT_EQ(withRecord.engine.state().pageCount, 1);
  EXPECT_TRUE(samePixels(withRecord.engine.pagePicture(), art.engine.pagePicture()));
  EXPECT_EQ(withRecord.host.labels, art.host.labels);  // CHR, ESC, percentage, mode
  ASSERT_EQ(withRecord.host.pages.size(), 1u);
  EXPECT_TRUE(samePixels(withRecord.host.pages[0].second, art.engine.pagePicture()));
}

// CRC-32 of the page picture written as a 24-bit BMP file.
std::uint32_t bmpCrc(const Bitmap& picture) {
  MemoryStream out;
  writeBmp(picture, out, 24);
  return std::uint32_t(crc32(0, out.data().data(), uInt(out.data().size())));
}

TEST(SaucePlayback, AllBytesPlaysTheRecordAsBefore) {
  FilePlay all("full_page.ans", true);
  EXPECT_EQ(all.engine.state().charCount, 1523);
  EXPECT_EQ(all.engine.state().pageCount, 1);
  EXPECT_EQ(all.host.labels[Label::Characters], "CHR: 1523");
  // The BMP file that `tapestra-cli play full_page.ans --font tiny --bmp` wrote before the
  // playback knew of records.
  EXPECT_EQ(bmpCrc(all.engine.pagePicture()), 0x15bde0a8u);
}

TEST(SaucePlayback, EndOfTheArtActsAsTheEndOfTheFile) {
  struct Case {
    const char* file;
    std::int64_t played;
    bool failed;
  };
  const Case cases[] = {
      {"comments3.ans", 57, false},
      {"no_marker_comment.ans", 57, false},
      {"marker_only.ans", 76, false},              // no record: the marker is drawn as well
      {"comments_without_comnt.ans", 190, false},  // a record that lies still ends the art
      {"exactly_128.ans", 0, true},                // no art: the failure of an empty file
  };
  for (const Case& c : cases) {
    FilePlay p(c.file);
    EXPECT_EQ(p.engine.state().charCount, c.played) << c.file;
    EXPECT_EQ(p.engine.lastPlaybackFailed(), c.failed) << c.file;
    EXPECT_EQ(p.host.labels[Label::Mode], kModeReady) << c.file;
  }
}

TEST(SaucePlayback, StreamsStopAtTheArtToo) {
  const auto bytes = readFileBytes(fixture("full_page.ans"), 1 << 20);
  // Art that ends inside an escape sequence takes the failure path there.
  std::string truncated = "ab\x1b[3";
  truncated += std::string(bytes.end() - 128, bytes.end());
  Player p;
  p.play(std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(p.state().charCount, 1325);
  EXPECT_FALSE(p.engine.lastPlaybackFailed());
  p.play(truncated);
  EXPECT_EQ(p.state().charCount, 5);
  EXPECT_TRUE(p.engine.lastPlaybackFailed());
}

}  // namespace
}  // namespace tapestra::render::testing
