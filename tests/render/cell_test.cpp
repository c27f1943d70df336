// Cells as the probe paints them: the special captions, the AND-shrink into the default cell,
// scaling after Set, clipping, J and K.

#include <gtest/gtest.h>

#include "render/player.h"

namespace tapestra::render::testing {
namespace {

// Vertical stripes: columns 0 and 2 in the foreground, 1 and 3 in the background.
class StripePainter : public GlyphPainter {
 public:
  Size probeSize() const override { return {4, 2}; }
  void paint(Bitmap& probe, std::uint8_t, Color fg, Color bg, FontStyle) const override {
    for (int y = 0; y < probe.height(); ++y)
      for (int x = 0; x < probe.width(); ++x) probe.setPixel(x, y, x % 2 == 0 ? fg : bg);
  }
  std::string cacheKey() const override { return "stripes"; }
};

TEST(Cells, DefaultCellAndsTheDroppedColumn) {
  FakeHost host;
  Engine engine(host, std::make_shared<StripePainter>());
  engine.chooseFile("memory");
  EXPECT_EQ(engine.state().cellWidth, 3);
  EXPECT_EQ(engine.pageImageSize(), (Size{240, 50}));
  MemoryStream in(std::vector<std::uint8_t>{27, '[', '3', '1', ';', '4', '4', 'm', 'x'});
  engine.play(in);
  const Bitmap& pic = engine.pagePicture();
  // 4 columns into 3: the last cell column is probe columns 2 and 3 ANDed: red & blue = black.
  const Color red = NormalColors[1], blue = NormalColors[4];
  EXPECT_EQ(pic.pixel(0, 0), red);
  EXPECT_EQ(pic.pixel(1, 0), blue);
  EXPECT_EQ(pic.pixel(2, 0), red & blue);
  EXPECT_EQ(pic.pixel(2, 1), kBlack);
  EXPECT_EQ(pic.pixel(3, 0), kBlack);  // the next cell is untouched
}

TEST(Cells, SpecialCaptionsShowOnlyTheBackground) {
  for (std::uint8_t byte : {std::uint8_t(0), std::uint8_t(9), std::uint8_t('&')}) {
    Player p;
    p.play(esc("[4;42m") + std::string(1, char(byte)));
    EXPECT_TRUE(cellAll(p.engine.pagePicture(), 0, 0, {3, 6}, NormalColors[2])) << int(byte);
    EXPECT_EQ(p.state().cursorColumn, 1);
  }
}

TEST(Cells, SetScalesTheProbeIntoTheCell) {
  Player p;
  p.engine.set(10, 20);
  EXPECT_EQ(p.engine.pageImageSize(), (Size{800, 500}));
  EXPECT_TRUE(allBlack(p.engine.pagePicture()));
  EXPECT_EQ(p.engine.viewSize(), (Size{800, 500}));
  p.play("Q\r\nW");
  const Bitmap& pic = p.engine.pagePicture();
  EXPECT_TRUE(cellIs(
      pic, 0, 0, freshCell(*p.painter, 'Q', DefaultForeground, kBlack, FontStyle::Bold, {10, 20})));
  EXPECT_TRUE(cellIs(
      pic, 0, 1, freshCell(*p.painter, 'W', DefaultForeground, kBlack, FontStyle::Bold, {10, 20})));
  // Reset takes the probe's cell again but leaves the page image alone.
  p.engine.reset();
  EXPECT_EQ(p.state().cellWidth, 3);
  EXPECT_EQ(p.engine.pageImageSize(), (Size{800, 500}));
}

TEST(Cells, OutsideThePageNothingIsDrawn) {
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"row -1 and column -1", esc("[0;0H") + "x"},
      {"row -1", esc("[0;5H") + "x"},
      {"column -1 on row 0", esc("[1;0H") + "x"},
      {"K on a row above the page", esc("[44m") + esc("[0;1H") + esc("[K")},
      {"K far left of the page", esc("[44m") + esc("[-2147483647C") + esc("[0;1H") + esc("[K")},
  };
  for (const auto& c : cases) {
    Player p;
    p.play(c.input);
    EXPECT_TRUE(allBlack(p.engine.pagePicture())) << c.name;
    EXPECT_FALSE(p.engine.lastPlaybackFailed()) << c.name;
  }
}

TEST(Cells, ClearAndErase) {
  Player p;
  p.play(esc("[41m") + "abc\r\ndef" + esc("[2J"));
  EXPECT_TRUE(allBlack(p.engine.pagePicture()));  // J clears to black whatever the background

  Player q;
  q.play(esc("[43mx\r\nyz") + esc("[1D") + esc("[K"));
  const Bitmap& pic = q.engine.pagePicture();
  EXPECT_TRUE(cellIs(
      pic, 0, 1,
      freshCell(*q.painter, 'y', DefaultForeground, NormalColors[3], FontStyle::Bold, {3, 6})));
  for (int col = 1; col < 80; ++col)
    EXPECT_TRUE(cellAll(pic, col, 1, {3, 6}, NormalColors[3])) << col;
  EXPECT_TRUE(cellIs(
      pic, 0, 0,
      freshCell(*q.painter, 'x', DefaultForeground, NormalColors[3], FontStyle::Bold, {3, 6})));
  EXPECT_TRUE(cellAll(pic, 1, 0, {3, 6}, kBlack));
}

TEST(Cells, CommandsSetTheProbeAndSizes) {
  Player p;
  EXPECT_EQ(p.engine.probe().background, kBlack);  // after choosing a file
  p.engine.setFont(std::make_shared<PatternPainter>(Size{9, 16}));
  EXPECT_EQ(p.state().cellWidth, 8);
  EXPECT_EQ(p.state().cellHeight, 16);
  EXPECT_EQ(p.engine.pageImageSize(), (Size{640, 400}));
  EXPECT_EQ(p.engine.pagePicture().size(), (Size{640, 400}));
  EXPECT_EQ(p.engine.viewSize(), (Size{640, 400}));
  EXPECT_EQ(p.engine.probe().caption, 'A');
  EXPECT_EQ(p.engine.probeImage().size(), (Size{9, 16}));
  p.play("q");
  // The probe shows the last character drawn in the current attributes.
  Bitmap probe(9, 16);
  PatternPainter(Size{9, 16}).paint(probe, 'q', DefaultForeground, kBlack, FontStyle::Bold);
  EXPECT_TRUE(samePixels(p.engine.probeImage(), probe));
}

}  // namespace
}  // namespace tapestra::render::testing
