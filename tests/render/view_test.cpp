// The scrolling view: what a flush and the scroll steps show, and the fast view compared pixel
// for pixel with the straightforward one over many generated files.

#include <gtest/gtest.h>

#include <random>

#include "render/player.h"

namespace tapestra::render::testing {
namespace {

std::string rowsOf(char c, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(1, c) + "\r\n";
  return s;
}

TEST(View, ScrollStepsMoveTheViewByOneRow) {
  Player p;
  const int h = 6;
  p.play(rowsOf('a', 25) + "b\r\n");
  // Page 1 was flushed; one scroll step moved it up by a row and showed the new page's row 0.
  const Bitmap page1 = [&] {
    Player q;
    q.play(rowsOf('a', 25));
    return q.engine.pagePicture();
  }();
  const Bitmap& view = p.engine.view();
  EXPECT_EQ(p.engine.pageImageTop(), 24 * h);
  for (int y = 0; y < 24 * h; ++y)
    for (int x = 0; x < 240; ++x)
      ASSERT_EQ(view.pixel(x, y), page1.pixel(x, y + h)) << x << "," << y;
  const Bitmap& page = p.engine.pagePicture();
  for (int y = 24 * h; y < 25 * h; ++y)
    for (int x = 0; x < 240; ++x) ASSERT_EQ(view.pixel(x, y), page.pixel(x, y - 24 * h));
}

TEST(View, StepsAfterTheTopReachedZeroOnlyDrawThePageHigher) {
  Player p;
  // Page 2 gets 25 rows (top offset 0), then three rows more are passed with CR alone.
  p.play(rowsOf('a', 25) + rowsOf('b', 25) + "\r\r\r");
  EXPECT_EQ(p.engine.pageImageTop(), -3 * 6);
  const Bitmap& view = p.engine.view();
  const Bitmap& page = p.engine.pagePicture();
  // The page's first three rows left the view; below its end the earlier content stays.
  for (int y = 0; y < 22 * 6; ++y)
    for (int x = 0; x < 240; ++x) ASSERT_EQ(view.pixel(x, y), page.pixel(x, y + 18));
}

// --- differential
// ---------------------------------------------------------------------------------

struct PlayRun {
  std::vector<Bitmap> viewSnapshots;
  Bitmap view, page;
  RenderState state;
  int top = 0;
};

PlayRun playOnce(const std::string& input, bool reference, std::uint32_t seed, Size set,
                 bool stopAtNewPage, int replays) {
  Player p(Size{4, 6}, EngineOptions{reference});
  p.host.stopAtNewPageOn = stopAtNewPage;
  p.host.playSaveOn = seed % 3 == 0;
  PlayRun run;
  int views = 0;
  std::mt19937 access(seed);
  p.host.onRefreshView = [&] {
    // Every 7th repaint of the view is recorded by both; the fast engine is also read at
    // random other moments, as a window repainting would.
    if (++views % 7 == 0) {
      run.viewSnapshots.push_back(p.engine.view());
    } else if (!reference && access() % 5 == 0) {
      (void)p.engine.view();
    }
  };
  p.host.onRefreshPageImage = [&] {
    if (!reference && access() % 11 == 0) (void)p.engine.pagePicture();
  };
  if (set.width > 0) {
    p.engine.set(set.width, set.height);
    p.engine.fitViewToPageImage();
  }
  for (int i = 0; i <= replays; ++i) p.play(input);
  run.view = p.engine.view();
  run.page = p.engine.pagePicture();
  run.state = p.engine.state();
  run.top = p.engine.pageImageTop();
  for (const auto& [path, bmp] : p.host.pages) run.viewSnapshots.push_back(bmp);
  return run;
}

TEST(View, FastViewEqualsTheStraightforwardOne) {
  const Size sets[] = {{0, 0}, {0, 0}, {3, 6}, {2, 4}, {5, 3}, {1, 1}, {4, 9}, {2, 20}};
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed);
    const std::string input = generateArt(rng, 300 + int(rng() % 900));
    const Size set = sets[seed % std::size(sets)];
    const bool stop = seed % 4 == 1;
    const int replays = seed % 5 == 0 ? 1 : 0;
    const PlayRun fast = playOnce(input, false, seed, set, stop, replays);
    const PlayRun ref = playOnce(input, true, seed, set, stop, replays);
    ASSERT_TRUE(samePixels(fast.view, ref.view)) << "seed " << seed;
    ASSERT_TRUE(samePixels(fast.page, ref.page)) << "seed " << seed;
    ASSERT_EQ(fast.viewSnapshots.size(), ref.viewSnapshots.size()) << "seed " << seed;
    for (std::size_t i = 0; i < fast.viewSnapshots.size(); ++i)
      ASSERT_TRUE(samePixels(fast.viewSnapshots[i], ref.viewSnapshots[i]))
          << "seed " << seed << " snapshot " << i;
    EXPECT_EQ(fast.top, ref.top);
    EXPECT_EQ(fast.state.cursorColumn, ref.state.cursorColumn);
    EXPECT_EQ(fast.state.cursorRow, ref.state.cursorRow);
    EXPECT_EQ(fast.state.pageCount, ref.state.pageCount);
  }
}

// Cells of 64 x 64 pixels take 4 MB of cache per attribute, so two dozen attributes overflow the
// cache's budget while the page and the view still refer to the images it held.
TEST(View, CellsOutliveTheCacheThatHeldThem) {
  std::string input;
  for (int row = 0; row < 27; ++row) {
    for (int fg = 30; fg <= 37; ++fg)
      for (int bg = 40; bg <= 42; ++bg)
        input += esc("[" + std::to_string(fg) + ";" + std::to_string(bg) + "m") + "x";
    input += row % 5 == 4 ? esc("[3A") + "up" + esc("[3B") + "\r\n" : "\r\n";
  }
  const PlayRun fast = playOnce(input, false, 7, {64, 64}, false, 0);
  const PlayRun ref = playOnce(input, true, 7, {64, 64}, false, 0);
  EXPECT_TRUE(samePixels(fast.view, ref.view));
  EXPECT_TRUE(samePixels(fast.page, ref.page));
}

}  // namespace
}  // namespace tapestra::render::testing
