// A stop request ends a playback before its next byte, exactly as the end of the file would.

#include <gtest/gtest.h>

#include "render/player.h"

namespace tapestra::render::testing {
namespace {

// Asks for the stop from inside the playback, after a given number of slow-down waits (one
// per byte), as the window does when Esc arrives while it repaints.
struct StoppingHost : FakeHost {
  Engine* engine = nullptr;
  int stopAfter = -1;
  void slowDown(int v) override {
    FakeHost::slowDown(v);
    if (slowDownCalls == stopAfter) engine->requestStop();
  }
};

struct StoppingPlayer {
  StoppingHost host;
  std::shared_ptr<PatternPainter> painter = std::make_shared<PatternPainter>();
  Engine engine{host, painter};
  StoppingPlayer() {
    host.engine = &engine;
    engine.activate();
    engine.chooseFile("memory");
    engine.setPageFileBase("page");
    engine.fitViewToPageImage();
    engine.setSlowDown(0);
  }
  void play(const std::string& bytes) {
    MemoryStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    engine.play(in);
  }
};

std::string rowsOf(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "row " + std::to_string(i) + "\r\n";
  return s;
}

TEST(Stop, EndsAsTheEndOfTheFileWithTheBytesPlayed) {
  const std::string art = rowsOf(40);  // two pages
  StoppingPlayer full;
  full.host.playSaveOn = true;
  full.play(art.substr(0, 200));

  StoppingPlayer p;
  p.host.playSaveOn = true;
  p.host.stopAfter = 200;
  p.play(art);
  EXPECT_EQ(p.engine.state().charCount, 200);
  EXPECT_FALSE(p.engine.lastPlaybackFailed());
  EXPECT_EQ(p.host.labels[Label::Characters], "CHR: 200");
  EXPECT_EQ(p.host.labels[Label::Mode], kModeReady);
  EXPECT_TRUE(p.host.saveAndPrintEnabled);
  // The page being drawn is written as the last page, as at the end of a file that short.
  ASSERT_EQ(p.host.pages.size(), full.host.pages.size());
  ASSERT_EQ(p.host.pages.size(), 2u);
  EXPECT_EQ(p.host.pages.back().first, "page002.gif");
  EXPECT_TRUE(samePixels(p.host.pages.back().second, full.host.pages.back().second));
  EXPECT_EQ(p.host.labels, full.host.labels);
}

TEST(Stop, ARequestOutsideAPlaybackIsForgotten) {
  StoppingPlayer p;
  p.engine.requestStop();
  p.play(rowsOf(3));
  EXPECT_EQ(p.engine.state().charCount, std::int64_t(rowsOf(3).size()));
  StoppingPlayer q;
  q.host.stopAfter = 1;
  q.play("ab");
  EXPECT_EQ(q.engine.state().charCount, 1);
}

}  // namespace
}  // namespace tapestra::render::testing
