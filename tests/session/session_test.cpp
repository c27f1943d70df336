// The commands of a session without a window: File, GIFpv, Play, Save, Print, Font, Set, Reset,
// the activation after every box, the slow-down field, and sessions side by side.

#include "session/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "platform/bitmap_font_painter.h"
#include "platform/tiny_font.h"
#include "render/player.h"
#include "session/headless_host.h"
#include "session/messages.h"
#include "session/scripted_host.h"

namespace tapestra::session {
namespace {

using render::Label;
using testing::ScriptedHost;
using testing::slurp;
using testing::TempFolder;

struct Fixture {
  ScriptedHost host;
  Session session{host, std::make_shared<render::testing::PatternPainter>(Size{4, 6})};
  Fixture() {
    host.slowDownUnit = std::chrono::nanoseconds(0);
    session.activate();
  }
};

// Enough rows for two pages, then a mode box: "ESC[=1h".
const std::string kTwoPages = std::string(30, 'A') + std::string(26, '\r') + "B\x1b[=1h";

TEST(Session, FileAndGifpvChooseTheFileToPlay) {
  TempFolder dir("choose");
  Fixture f;
  const std::string ansi = dir.file("X.ANS", "hi");
  f.session.chooseFile(ansi);
  EXPECT_EQ(f.session.fileName(), ansi);
  EXPECT_EQ(f.session.caption(), "X.ANS");
  EXPECT_EQ(f.session.proposedSaveName(), "X.gif");
  EXPECT_EQ(f.session.proposedPageFileName(), "X.GIF");

  // GIFpv: the ANSI file beside the GIF, whatever its case; the GIF is only previewed.
  const std::string art = dir.file("ART.ANS", "a");
  EXPECT_TRUE(f.session.choosePreviewedGif(dir.path("art.gif")));
  EXPECT_EQ(f.session.fileName(), art);
  EXPECT_TRUE(f.host.log.empty());

  // None beside it: a beep and the path looked for; the file chosen before stays.
  EXPECT_FALSE(f.session.choosePreviewedGif(dir.path("none.gif")));
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{"beep", "msg:File not found: " + dir.path("none.ans")}));
  EXPECT_EQ(f.session.fileName(), art);
}

TEST(Session, PlayRefusesAMissingFileAndDisablesSaveAndPrintOtherwise) {
  TempFolder dir("play");
  Fixture f;
  EXPECT_FALSE(f.session.checkFileToPlay());  // nothing chosen yet
  const std::string ansi = dir.file("a.ans", kTwoPages);
  f.session.chooseFile(ansi);
  std::filesystem::remove(ansi);
  f.host.log.clear();
  EXPECT_FALSE(f.session.checkFileToPlay());
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"beep", "msg:File not found."}));
  EXPECT_TRUE(f.host.saveAndPrintEnabled);  // unchanged

  dir.file("a.ans", kTwoPages);
  f.host.log.clear();
  EXPECT_TRUE(f.session.checkFileToPlay());
  EXPECT_FALSE(f.host.saveAndPrintEnabled);
  EXPECT_TRUE(f.host.log.empty());
}

TEST(Session, PlaySaveWritesPagesUnderTheChosenBase) {
  TempFolder dir("pages");
  Fixture f;
  f.host.playSaveOn = true;
  f.session.chooseFile(dir.file("a.ans", kTwoPages));
  f.session.setPageFileName(dir.path("pic.gif"));
  ASSERT_TRUE(f.session.checkFileToPlay());
  f.session.play();
  EXPECT_FALSE(f.session.lastPlaybackFailed());
  EXPECT_TRUE(std::filesystem::exists(dir.path("pic001.gif")));
  EXPECT_TRUE(std::filesystem::exists(dir.path("pic002.gif")));
  EXPECT_TRUE(f.host.saveAndPrintEnabled);
  EXPECT_EQ(f.host.labels[Label::Characters], "CHR: " + std::to_string(kTwoPages.size()));

  // A name without ".GIF" is the base as it stands.
  f.session.setPageFileName(dir.path("pic.bmp"));
  f.session.play();
  EXPECT_TRUE(std::filesystem::exists(dir.path("pic.bmp001.gif")));
}

// Paints bytes from 0x80 up in a colour of their own (and of the foreground), so that a page
// of them holds more than 256 colours; the others as the pattern painter does.
class ManyColourPainter : public render::testing::PatternPainter {
 public:
  void paint(Bitmap& probe, std::uint8_t byte, Color fg, Color bg, FontStyle style) const override {
    PatternPainter::paint(probe, byte, fg, bg, style);
    if (byte >= 0x80) probe.setPixel(1, 1, rgb(byte, greenOf(fg), 5));
  }
  std::string cacheKey() const override { return "many colours"; }
};

// A host that tells the page files not written.
class PageFileHost : public ScriptedHost {
 protected:
  void pageFileNotWritten(const std::string& path, const std::string& why) override {
    log.push_back("not written:" + path + ":" + why);
  }
};

TEST(Session, IndexedPageFilesAreThoseOfThePagePicture) {
  // Pages of two colours, of too many colours for a GIF, and of a few again.
  std::string art = "\x1b[31mHello \x1b[32mWorld" + std::string(26, '\r');
  for (const char* colour : {"\x1b[31m", "\x1b[32m"}) {
    art += colour;
    for (int b = 0x80; b < 0x100; ++b) art += char(b);
  }
  art += std::string(26, '\r') + "\x1b[33mEnd" + std::string(26, '\r') + "\x1b[1;34m!";
  TempFolder dir("indexed");
  const std::string ansi = dir.file("a.ans", art);
  std::map<std::string, std::string> reference;
  std::vector<std::string> referenceLog;
  for (const int jobs : {1, 3}) {
    for (const bool indexed : {false, true}) {
      const std::string tag = std::to_string(jobs) + (indexed ? "i" : "p");
      PageFileHost host;
      host.slowDownUnit = std::chrono::nanoseconds(0);
      host.playSaveOn = true;
      host.setPageJobs(jobs);
      host.setIndexedPageFiles(indexed);
      Session session{host, std::make_shared<ManyColourPainter>()};
      session.activate();
      session.chooseFile(ansi);
      session.setPageFileName(dir.path(tag + ".gif"));
      ASSERT_TRUE(session.checkFileToPlay());
      session.play();
      std::map<std::string, std::string> files;
      for (int page = 1; page <= 4; ++page) {
        const std::string name = "00" + std::to_string(page) + ".gif";
        files[name] =
            std::filesystem::exists(dir.path(tag + name)) ? slurp(dir.path(tag + name)) : "(none)";
      }
      std::vector<std::string> log;
      for (std::string line : host.log) {
        const auto at = line.find(dir.path(tag));
        if (at != std::string::npos) line.replace(at, dir.path(tag).size(), "PAGE");
        log.push_back(line);
      }
      if (reference.empty()) {
        reference = files;
        referenceLog = log;
        EXPECT_EQ(files["002.gif"], "(none)");
        EXPECT_EQ(log, (std::vector<std::string>{"not written:PAGE002.gif:Color table overflow",
                                                 "beep"}));
        EXPECT_EQ(files["004.gif"].substr(0, 6), "GIF87a");
      }
      EXPECT_EQ(files, reference) << tag;
      EXPECT_EQ(log, referenceLog) << tag;
    }
  }
}

TEST(Session, SaveAsksThroughTheHostBeforeOverwriting) {
  TempFolder dir("save");
  Fixture f;
  f.session.chooseFile(dir.file("a.ans", "hi"));
  f.session.play();

  // A new name: ".GIF" appended, no question.
  EXPECT_EQ(f.session.save(dir.path("pic")), SaveResult::Written);
  EXPECT_EQ(slurp(dir.path("pic.GIF")).substr(0, 6), "GIF87a");
  EXPECT_TRUE(f.host.log.empty());

  // An existing file: No keeps it as it was and shows nothing more.
  const std::string old = dir.file("old.gif", "keep me");
  f.host.answerYes = false;
  const int before = f.host.activations;
  EXPECT_EQ(f.session.save(old), SaveResult::Declined);
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"ask:File exists. Overwrite ?"}));
  EXPECT_EQ(slurp(old), "keep me");
  EXPECT_EQ(f.host.activations, before + 1);  // the question is a box: activation follows

  f.host.answerYes = true;
  EXPECT_EQ(f.session.save(old), SaveResult::Written);
  EXPECT_EQ(slurp(old).substr(0, 6), "GIF87a");

  f.host.log.clear();
  EXPECT_EQ(f.session.save(dir.path("no/such/folder/x.gif")), SaveResult::Failed);
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"beep", "msg:File Error"}));
}

TEST(Session, PrintHandsOverTheReadBackPictureOrSaysPrinterError) {
  Fixture f;
  TempFolder dir("print");
  f.session.chooseFile(dir.file("a.ans", "hi"));
  f.session.play();
  const Bitmap page = f.session.engine().pagePicture();
  const int before = f.host.activations;
  Bitmap printed;
  f.session.print([&](const Bitmap& picture) { printed = picture; });
  EXPECT_TRUE(render::testing::samePixels(printed, page));
  EXPECT_EQ(printed.format(), PixelFormat::Bits24);
  EXPECT_EQ(f.host.activations, before + 1);  // the print dialog activates the window again
  EXPECT_TRUE(f.host.log.empty());

  f.session.print([](const Bitmap&) { throw std::runtime_error("no printer"); });
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"beep", "msg:Printer Error"}));
}

TEST(Session, SetResetFontAndTheActivationAfterEveryBox) {
  Fixture f;
  EXPECT_EQ(f.session.state().cellWidth, 3);  // probe 4 x 6
  f.session.set(10, 20);
  EXPECT_EQ(f.session.engine().pagePicture().size(), (Size{800, 500}));
  f.session.reset();
  EXPECT_EQ(f.session.state().cellWidth, 3);
  EXPECT_EQ(f.session.engine().pageImageSize(), (Size{800, 500}));  // Reset keeps the page

  // Every box brings the cell back to the probe's, mid-playback too.
  TempFolder dir("boxes");
  f.session.chooseFile(dir.file("a.ans", "\x1b[=1hb"));
  f.session.set(10, 20);
  f.session.play();
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"msg:Change Screen mode not possible"}));
  EXPECT_EQ(f.session.state().cellWidth, 3);
  EXPECT_EQ(f.session.engine().pageImageSize(), (Size{240, 150}));
  f.session.set(10, 20);
  f.session.engine().pagePicture();
  EXPECT_TRUE(f.host.ask("?"));
  EXPECT_EQ(f.session.state().cellHeight, 6);

  // Font: the cell follows the painter; Save and Print are disabled.
  f.host.saveAndPrintEnabled = true;
  f.session.setFont(std::make_shared<BitmapFontPainter>(tinyFont()), kWhite, FontStyle::Bold);
  EXPECT_EQ(f.session.state().cellWidth, kTinyFontWidth);
  EXPECT_EQ(f.session.state().cellHeight, kTinyFontHeight);
  EXPECT_FALSE(f.host.saveAndPrintEnabled);
  EXPECT_EQ(f.session.engine().probe().style, FontStyle::Bold);
}

TEST(Session, TheSlowDownValueInForceIsTheFieldsAtEachByte) {
  TempFolder dir("slow");
  Fixture f;
  f.session.chooseFile(dir.file("a.ans", "ab\x1b[mcd"));
  f.session.setSlowDown(2);
  // The field changes while the playback runs (after the sequence): later bytes wait the new
  // value, a negative one not at all.
  f.host.onRefreshPageImage = [&] { f.session.setSlowDown(parseSlowDown("-5")); };
  f.session.play();
  EXPECT_EQ(f.host.slowDownWaits, 2);  // "a" and "b" only

  // A text that is no number counts as 0, which waits.
  f.host.onRefreshPageImage = nullptr;
  f.host.slowDownWaits = 0;
  f.session.setSlowDown(parseSlowDown("abc"));
  f.session.play();
  EXPECT_EQ(f.host.slowDownWaits, 5);  // four bytes and the sequence
}

TEST(Session, PlaySaveAfterASeekWritesOnlyThePagesPlayedFromThere) {
  TempFolder dir("seek");
  Fixture f;
  f.host.playSaveOn = true;
  // Five pages of 25 rows; the first sequence gives the seek, into page 3.
  std::string art = "\x1b[0m";
  for (int i = 0; i < 110; ++i) art += "row " + std::to_string(i) + "\r\n";
  f.session.chooseFile(dir.file("a.ans", art));
  f.session.setPageFileName(dir.path("pic.gif"));
  render::Transport transport;
  transport.setPump([&] { transport.resume(); });
  f.session.engine().setTransport(&transport);
  bool sought = false;
  f.host.onRefreshPageImage = [&] {
    if (!std::exchange(sought, true)) transport.seek(std::int64_t(art.find("row 60")));
  };
  f.session.play();
  EXPECT_FALSE(f.session.lastPlaybackFailed());
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(dir.path("")))
    if (e.path().extension() == ".gif") written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"pic003.gif", "pic004.gif", "pic005.gif"}));
}

TEST(Session, SessionsSideBySideGiveTheSamePictures) {
  TempFolder dir("parallel");
  const std::string ansi = dir.file("a.ans", kTwoPages + "\x1b[1;31mred");
  auto playOnce = [&] {
    HeadlessHost host({}, stdout);
    Session session(host, std::make_shared<BitmapFontPainter>(tinyFont()));
    session.open(ansi);
    session.play();
    return session.engine().pagePicture();
  };
  const Bitmap alone = playOnce();
  Bitmap a, b;
  std::thread ta([&] { a = playOnce(); });
  std::thread tb([&] { b = playOnce(); });
  ta.join();
  tb.join();
  EXPECT_TRUE(render::testing::samePixels(a, alone));
  EXPECT_TRUE(render::testing::samePixels(b, alone));
}

}  // namespace
}  // namespace tapestra::session
