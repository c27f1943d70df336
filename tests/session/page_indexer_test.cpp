// A page's colour indexes converted from its cells against the same page converted from its
// composed rows, over many generated files and cell sizes: the colour table and every index
// must be the same.

#include "session/page_indexer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "render/player.h"

namespace tapestra::session {
namespace {

using render::testing::generateArt;
using render::testing::Player;

struct Compared {
  int pages = 0, lazy = 0, differ = 0;
};

class ComparingHost : public render::testing::FakeHost {
 public:
  Compared* compared = nullptr;
  PageIndexer indexer;  // kept from page to page, as a playback keeps it
  void writeCanvasPageFile(render::PageCanvas& page, const std::string& /*path*/) override {
    gif::IndexedPicture fast, plain;
    indexer.index(page, fast);
    std::vector<Color> row(std::size_t(page.size().width));
    gif::indexPicture(plain, page.size().width, page.size().height,
                      [&](int y) { return page.composedRow(y, row.data()); });
    ++compared->pages;
    compared->lazy += page.lazyGrid().width > 0;
    const std::size_t pixels = std::size_t(plain.width) * std::size_t(plain.height);
    const bool same =
        fast.width == plain.width && fast.height == plain.height && fast.colors == plain.colors &&
        (pixels == 0 || std::memcmp(fast.indexes.get(), plain.indexes.get(), pixels) == 0);
    compared->differ += !same;
  }
};

TEST(PageIndexer, CellsGiveTheIndexesOfTheComposedRows) {
  // Cell sizes of the grid (the common 8 and 9 wide, odd ones), and Set sizes that leave the
  // page without a grid of lazy cells.
  const Size probes[] = {{8, 16}, {9, 16}, {4, 6}, {3, 5}, {1, 1}};
  const Size sets[] = {{0, 0}, {0, 0}, {3, 6}, {5, 3}};
  Compared compared;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    Player p(probes[seed % std::size(probes)]);
    ComparingHost host;
    host.compared = &compared;
    render::Engine engine(host, p.painter);
    engine.activate();
    engine.chooseFile("memory");
    engine.setPageFileBase("page");
    host.playSaveOn = true;
    const Size set = sets[seed % std::size(sets)];
    if (set.width > 0) engine.set(set.width, set.height);
    engine.fitViewToPageImage();
    const std::string input = generateArt(rng, 400 + int(rng() % 1200));
    MemoryStream in(std::vector<std::uint8_t>(input.begin(), input.end()));
    engine.play(in);
    ASSERT_EQ(compared.differ, 0) << "seed " << seed;
  }
  // Both ways were taken: pages of lazy cells and pages without.
  EXPECT_GT(compared.lazy, 20);
  EXPECT_GT(compared.pages - compared.lazy, 5);
}

}  // namespace
}  // namespace tapestra::session
