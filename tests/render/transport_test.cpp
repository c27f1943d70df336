// Pause, step, line end, next page and seek of a running playback: each pause shows what a
// playback stopped at that byte shows, and a playback that was paused ends as one that was not.

#include "render/transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "render/player.h"

namespace tapestra::render::testing {
namespace {

// Counts the slow-down waits and the repaint requests, and can give a command at a given wait.
struct CommandHost : FakeHost {
  std::function<void()> onSlowDown;
  int pageImageRefreshes = 0;
  int viewRefreshes = 0;
  void slowDown(int v) override {
    FakeHost::slowDown(v);
    if (onSlowDown) onSlowDown();
  }
  void refreshPageImage() override {
    ++pageImageRefreshes;
    FakeHost::refreshPageImage();
  }
  void refreshView() override {
    ++viewRefreshes;
    FakeHost::refreshView();
  }
};

// What a pause shows.
struct Shot {
  std::int64_t chars = 0, escapes = 0;
  int column = 0, row = 0, pages = 0, top = 0;
  Bitmap page, view;
};

Shot shotOf(Engine& e) {
  const RenderState& s = e.state();
  return {s.charCount, s.escCount,       s.cursorColumn,  s.cursorRow,
          s.pageCount, e.pageImageTop(), e.pagePicture(), e.view()};
}

void expectSame(const Shot& got, const Shot& want, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.chars, want.chars);
  EXPECT_EQ(got.escapes, want.escapes);
  EXPECT_EQ(got.column, want.column);
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.pages, want.pages);
  EXPECT_EQ(got.top, want.top);
  EXPECT_TRUE(samePixels(got.page, want.page));
  EXPECT_TRUE(samePixels(got.view, want.view));
}

// An engine with a transport whose pump runs one step of a script per call, that is once per
// pause: each step looks at the paused playback and gives the next command.
struct Rig {
  CommandHost host;
  std::shared_ptr<PatternPainter> painter = std::make_shared<PatternPainter>();
  Engine engine{host, painter};
  Transport transport;
  std::deque<std::function<void()>> script;

  explicit Rig(std::optional<Size> cell = {}) {
    engine.activate();
    engine.chooseFile("memory");
    engine.setPageFileBase("page");
    // A cell of its own: every box's activation during the playback returns to the probe's.
    if (cell) engine.set(cell->width, cell->height);
    engine.fitViewToPageImage();
    engine.setSlowDown(0);
    engine.setTransport(&transport);
    transport.setPump([this] {
      if (script.empty()) {
        ADD_FAILURE() << "paused with no command left";
        engine.requestStop();
        return;
      }
      const auto next = std::move(script.front());
      script.pop_front();
      next();
    });
  }
  void play(const std::string& bytes) {
    MemoryStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    engine.play(in);
  }
  // Gives the first command at the n-th slow-down wait (after the n-th byte or sequence).
  void atWait(int n, std::function<void()> command) {
    host.onSlowDown = [this, n, command] {
      if (host.slowDownCalls == n) command();
    };
  }
};

// What a playback without a transport shows when it ends after the first n bytes (the same
// playback before it, when `playedBefore`).
Shot stoppedAt(const std::string& art, std::int64_t n, std::optional<Size> cell = {},
               bool playedBefore = false) {
  Rig r(cell);
  r.engine.setTransport(nullptr);
  // Cut short, the bytes may end in what reads as a metadata record: all of them are played.
  r.engine.setPlayAllBytes(true);
  if (playedBefore) r.play(art);
  r.play(art.substr(0, std::size_t(n)));
  return shotOf(r.engine);
}

std::string rowsOf(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "row " + std::to_string(i) + "\r\n";
  return s;
}

std::string randomArt() {
  std::mt19937 rng(2112);
  return generateArt(rng, 900);
}

TEST(Transport, APausedPlaybackStandsStillAndEndsAsOneNeverPaused) {
  const std::string art = rowsOf(60);  // three pages
  Rig plain;
  plain.host.playSaveOn = true;
  plain.engine.setTransport(nullptr);
  plain.play(art);

  Rig p;
  p.host.playSaveOn = true;
  p.atWait(100, [&] { p.transport.togglePause(); });
  Shot first;
  int waits = 0;
  p.script.push_back([&] {
    first = shotOf(p.engine);
    waits = p.host.slowDownCalls;
    EXPECT_TRUE(p.transport.paused());
    EXPECT_EQ(p.host.labels[Label::Mode], kModePause);
    EXPECT_EQ(p.host.labels[Label::Characters], "CHR: " + std::to_string(first.chars));
    EXPECT_EQ(p.transport.position(), first.chars);
  });
  p.script.push_back([&] {
    expectSame(shotOf(p.engine), first, "a second look while paused");
    EXPECT_EQ(p.host.slowDownCalls, waits);  // no waiting either
    p.transport.togglePause();
  });
  p.play(art);
  EXPECT_TRUE(p.script.empty());
  EXPECT_EQ(first.chars, stoppedAt(art, first.chars).chars);
  expectSame(shotOf(p.engine), shotOf(plain.engine), "the end");
  EXPECT_EQ(p.host.labels, plain.host.labels);
  EXPECT_EQ(p.host.log, plain.host.log);
  ASSERT_EQ(p.host.pages.size(), plain.host.pages.size());
  for (std::size_t i = 0; i < p.host.pages.size(); ++i) {
    EXPECT_EQ(p.host.pages[i].first, plain.host.pages[i].first);
    EXPECT_TRUE(samePixels(p.host.pages[i].second, plain.host.pages[i].second)) << i;
  }
  EXPECT_FALSE(p.transport.active());
}

// Each command from the pause at `from`, and where each one pauses next.
TEST(Transport, StepLineEndAndNextPagePauseWhereTheyShould) {
  const std::string lines = "abc\r\ndef\r\n" + std::string(80, 'x') + "yz\r\n";
  struct Case {
    const char* name;
    std::string art;
    std::int64_t from;
    void (Transport::*command)();
    std::vector<std::int64_t> pauses;
  };
  const Case cases[] = {
      // One byte each, also through the bytes of an escape sequence.
      {"step", "a" + esc("[1;31m") + "b\r\n", 0, &Transport::step, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // Just after each LF; a row filled to its last column ends there.
      {"line end", lines, 0, &Transport::toLineEnd, {5, 10, 90, 94}},
      // The first byte drawn on each next page ("r" of rows 25 and 50).
      {"next page",
       rowsOf(60),
       3,
       &Transport::toNextPage,
       {std::int64_t(rowsOf(25).size()) + 1, std::int64_t(rowsOf(50).size()) + 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig p;
    p.atWait(1, [&] { p.transport.seek(c.from); });
    std::vector<Shot> shots;
    for (std::size_t i = 0; i <= c.pauses.size(); ++i) {
      p.script.push_back([&, i] {
        if (i > 0) shots.push_back(shotOf(p.engine));
        if (i < c.pauses.size()) {
          (p.transport.*c.command)();
        } else {
          p.transport.resume();
        }
      });
    }
    p.play(c.art);
    ASSERT_EQ(shots.size(), c.pauses.size());
    for (std::size_t i = 0; i < shots.size(); ++i)
      expectSame(shots[i], stoppedAt(c.art, c.pauses[i]), "pause " + std::to_string(i));
    EXPECT_EQ(p.engine.state().charCount, std::int64_t(c.art.size()));
  }
}

TEST(Transport, ASeekPausesOnThePageOfAPlaybackStoppedThere) {
  const std::string art = randomArt();
  const auto size = std::int64_t(art.size());
  const auto insideSequence = std::int64_t(art.find('\x1b', art.size() / 2)) + 2;
  struct Case {
    const char* name;
    std::vector<std::int64_t> targets;  // one seek after the other
    std::optional<Size> cell;
    bool playedBefore;
  };
  const Case cases[] = {
      {"forward", {size / 3}, {}, false},
      {"into an escape sequence", {insideSequence}, {}, false},
      {"to the end", {size}, {}, false},
      {"past the end stops at the end", {size + 1000}, {}, false},
      {"forward, then back", {size * 3 / 4, size / 5}, {}, false},
      {"back to the start", {size / 2, 0}, {}, false},
      // Before its first page ends, the page shows what the former playback left.
      {"back over a former playback's last page", {size / 2, 30, size / 4}, {}, true},
      {"boxes change the cell on the way", {size / 2, size / 3, size * 2 / 3}, Size{5, 7}, false},
  };
  ASSERT_NE(art.find("[?7h"), std::string::npos);  // boxes, whose activation changes the cell
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig p(c.cell);
    if (c.playedBefore) {
      p.engine.setTransport(nullptr);
      p.play(art);
      p.engine.setTransport(&p.transport);
      p.host.slowDownCalls = 0;
    }
    int waitsBefore = 0, pageImageBefore = 0, viewBefore = 0;
    p.atWait(7, [&] {
      waitsBefore = p.host.slowDownCalls;
      pageImageBefore = p.host.pageImageRefreshes;
      viewBefore = p.host.viewRefreshes;
      p.transport.seek(c.targets[0]);
    });
    std::vector<Shot> shots;
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      p.script.push_back([&, i] {
        if (i == 0) {
          // Without waits and with one repaint, once paused.
          EXPECT_EQ(p.host.slowDownCalls, waitsBefore);
          EXPECT_EQ(p.host.pageImageRefreshes, pageImageBefore + 1);
          EXPECT_EQ(p.host.viewRefreshes, viewBefore + 1);
        }
        shots.push_back(shotOf(p.engine));
        EXPECT_EQ(p.host.labels[Label::Characters], "CHR: " + std::to_string(shots.back().chars));
        EXPECT_EQ(p.host.labels[Label::Escapes], "ESC: " + std::to_string(shots.back().escapes));
        if (i + 1 < c.targets.size()) {
          p.transport.seek(c.targets[i + 1]);
        } else {
          p.transport.resume();
        }
      });
    }
    p.play(art);
    ASSERT_EQ(shots.size(), c.targets.size());
    for (std::size_t i = 0; i < shots.size(); ++i) {
      const std::int64_t at = std::min(c.targets[i], size);
      expectSame(shots[i], stoppedAt(art, at, c.cell, c.playedBefore),
                 "seek " + std::to_string(i) + " to " + std::to_string(at));
    }
  }
}

TEST(Transport, PlaySaveWritesNoPageFileForWhatASeekPasses) {
  const std::string art = rowsOf(110);  // five pages
  Rig plain;
  plain.host.playSaveOn = true;
  plain.engine.setTransport(nullptr);
  plain.play(art);
  ASSERT_EQ(plain.host.pages.size(), 5u);

  Rig p;
  p.host.playSaveOn = true;
  p.atWait(3, [&] { p.transport.seek(std::int64_t(rowsOf(60).size())); });  // on page 3
  p.script.push_back([&] {
    EXPECT_TRUE(p.host.pages.empty());
    p.transport.resume();
  });
  p.play(art);
  // Pages 3 to 5 as the playback without a seek wrote them.
  ASSERT_EQ(p.host.pages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p.host.pages[i].first, plain.host.pages[i + 2].first);
    EXPECT_TRUE(samePixels(p.host.pages[i].second, plain.host.pages[i + 2].second)) << i;
  }
}

TEST(Transport, EscWhilePausedEndsAsAStopThere) {
  const std::string art = rowsOf(60);
  const std::int64_t at = 700;
  struct Case {
    const char* name;
    bool seek;
  };
  for (const Case c : {Case{"after a pause", false}, Case{"after a seek", true}}) {
    SCOPED_TRACE(c.name);
    Rig stopped;
    stopped.host.playSaveOn = true;
    stopped.engine.setTransport(nullptr);
    stopped.play(art.substr(0, std::size_t(at)));

    Rig p;
    p.host.playSaveOn = true;
    if (c.seek) {
      p.atWait(1, [&] { p.transport.seek(at); });
    } else {
      p.atWait(int(at), [&] { p.transport.pause(); });  // no sequences: one wait per byte
    }
    p.script.push_back([&] { p.engine.requestStop(); });
    p.play(art);
    EXPECT_FALSE(p.engine.lastPlaybackFailed());
    EXPECT_EQ(p.host.labels[Label::Mode], kModeReady);
    EXPECT_TRUE(p.host.saveAndPrintEnabled);
    expectSame(shotOf(p.engine), shotOf(stopped.engine), "the end");
    EXPECT_EQ(p.host.labels, stopped.host.labels);
    // The page being drawn is written as the last one; a seek wrote none before it.
    ASSERT_FALSE(p.host.pages.empty());
    EXPECT_EQ(p.host.pages.size(), c.seek ? 1u : stopped.host.pages.size());
    EXPECT_EQ(p.host.pages.back().first, stopped.host.pages.back().first);
    EXPECT_TRUE(samePixels(p.host.pages.back().second, stopped.host.pages.back().second));
  }
}

TEST(Transport, CommandsFromAnotherThread) {
  const std::string art = rowsOf(2000);
  Rig p;
  p.transport.setPump({});  // the default wait: a short sleep
  // A slow playback, so that the commands come while it runs.
  p.host.onSlowDown = [] { std::this_thread::sleep_for(std::chrono::microseconds(20)); };
  std::atomic<bool> timedOut{false};
  std::int64_t first = -1, second = -1;
  std::thread commands([&] {
    const auto until = [&](auto done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
          timedOut = true;
          return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return true;
    };
    if (!until([&] { return p.transport.active(); })) return p.engine.requestStop();
    p.transport.seek(5000);
    if (!until([&] { return p.transport.paused() && p.transport.position() == 5000; }))
      return p.engine.requestStop();
    first = p.transport.position();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    second = p.transport.position();
    p.transport.step();
    if (!until([&] { return p.transport.position() == 5001; })) return p.engine.requestStop();
    p.engine.requestStop();
  });
  p.play(art);
  commands.join();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(first, 5000);
  EXPECT_EQ(second, 5000);
  EXPECT_EQ(p.engine.state().charCount, 5001);
  EXPECT_EQ(p.host.labels[Label::Mode], kModeReady);
}

}  // namespace
}  // namespace tapestra::render::testing
