// The Scene view's model: the canvas follows the bytes a playback has taken, reports the pixel
// rows that changed, draws the picture as writeScenePicture writes it, and names its file.

#include "session/scene_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/png_file.h"
#include "session/scripted_host.h"

namespace tapestra::session {
namespace {

using testing::slurp;
using testing::TempFolder;

// A named object: GCC 12 at -O3 takes a braced temporary's string for uninitialized.
const SceneOptions kDefaults;

// Every pixel of the view, as 0xffRRGGBB.
std::vector<std::uint32_t> pixels(SceneView& view) {
  const Size size = view.size();
  std::vector<std::uint32_t> out(std::size_t(size.width) * std::size_t(size.height));
  view.draw(0, 0, size.width, size.height, out.data(), std::size_t(size.width));
  return out;
}

TEST(SceneView, StartsOverWhenThePlaybackPlaysItsFileAgain) {
  TempFolder dir("scene_again");
  const std::string path = dir.file("a.ans", "AB\r\n\r\nC\x1b[31mX\r\nlast row");
  SceneView again;
  again.start(path, kDefaults);
  again.beforeByte(20);
  again.catchUp();
  again.restarted();  // a seek back to byte 3
  again.beforeByte(2);
  const SceneView::Damage d = again.catchUp();
  EXPECT_TRUE(d.resized);
  SceneView once;
  once.start(path, kDefaults);
  once.beforeByte(2);
  once.catchUp();
  ASSERT_EQ(again.size(), once.size());
  EXPECT_EQ(pixels(again), pixels(once));
}

TEST(SceneView, FollowsTheBytesTakenAndReportsTheRowsThatChanged) {
  TempFolder dir("scene_follow");
  // Row 0, then row 2 (row 1 stays blank), then back up to redraw row 0 in red.
  const std::string art = "AB\r\n\r\nC\x1b[1;1H\x1b[31mX";
  const std::string path = dir.file("a.ans", art);
  SceneView view;
  view.start(path, kDefaults);
  const SceneView::Damage none = view.catchUp();  // black until the playback takes bytes
  EXPECT_GE(none.top, none.bottom);
  EXPECT_EQ(view.scene()->bytesRead(), 0);

  view.beforeByte(1);  // "AB" taken
  SceneView::Damage d = view.catchUp();
  EXPECT_EQ(view.scene()->bytesRead(), 2);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.bottom, 16);
  EXPECT_EQ(view.size(), (Size{640, 16}));

  view.beforeByte(6);  // up to "C"
  d = view.catchUp();
  EXPECT_EQ(d.top, 32);
  EXPECT_EQ(d.bottom, 48);
  EXPECT_TRUE(d.resized);
  EXPECT_EQ(view.size(), (Size{640, 48}));

  view.beforeByte(std::int64_t(art.size()) - 1);
  d = view.catchUp();
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.bottom, 16);
  EXPECT_FALSE(d.resized);
  EXPECT_TRUE(view.catchUp().empty());

  // What the view shows is the picture it saves, pixel for pixel.
  const std::string png = dir.path("a.png");
  view.save(png);
  const Bitmap saved = readPngFile(png);
  ASSERT_EQ(saved.size(), view.size());
  const std::vector<std::uint32_t> shown = pixels(view);
  for (int y = 0; y < saved.height(); ++y)
    for (int x = 0; x < saved.width(); ++x) {
      const Color c = saved.pixel(x, y);
      const std::uint32_t want =
          0xff000000u | std::uint32_t(redOf(c)) << 16 | std::uint32_t(greenOf(c)) << 8 | blueOf(c);
      ASSERT_EQ(shown[std::size_t(y) * 640 + std::size_t(x)], want) << x << "," << y;
    }
  // The saved file is the one writeScenePicture writes.
  SceneBuilder whole(path, kDefaults);
  whole.finish();
  writeScenePicture(whole, 1, PictureFormat::Png, dir.path("b.png"));
  EXPECT_EQ(slurp(png), slurp(dir.path("b.png")));

  // A new playback starts black again.
  view.start(path, kDefaults);
  EXPECT_EQ(view.scene()->bytesRead(), 0);
  EXPECT_EQ(view.size(), (Size{640, 16}));
}

TEST(SceneView, ClearingAndTheAspectWidenTheDamage) {
  TempFolder dir("scene_damage");
  SceneView view;
  view.start(dir.file("clear.ans", "A\r\nB\r\nC\x1b[2JD"), kDefaults);
  view.beforeByte(6);
  view.catchUp();
  view.beforeByte(100);
  const SceneView::Damage d = view.catchUp();
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.bottom, view.size().height);

  // Rows stretched by the legacy aspect: the changed row's stretched pixels are all inside.
  SceneOptions stretched;
  stretched.hints.aspect = canvas::Choice::On;
  view.start(dir.file("aspect.ans", "A\r\nB\r\nC\r\nD"), stretched);
  view.beforeByte(5);
  view.catchUp();
  view.beforeByte(100);
  const SceneView::Damage row3 = view.catchUp();
  EXPECT_LE(row3.top, canvas::legacyAspectHeight(32));  // where row 2 starts
  EXPECT_EQ(row3.bottom, view.size().height);
}

TEST(SceneView, TheCanvasLimitEndsTheDrawingWithItsReason) {
  TempFolder dir("scene_limit");
  SceneView view;
  view.start(dir.file("far.ans", "A\x1b[2000000BX"), kDefaults);
  view.beforeByte(100);
  view.catchUp();
  EXPECT_NE(view.error().find("1000000 rows"), std::string::npos) << view.error();
  EXPECT_EQ(view.size(), (Size{640, 16}));  // what was drawn before stays

  view.start(dir.path("missing.ans"), kDefaults);
  EXPECT_FALSE(view.hasScene());
  EXPECT_FALSE(view.error().empty());
  EXPECT_TRUE(view.catchUp().empty());
  EXPECT_THROW(view.save(dir.path("x.png")), std::logic_error);
}

TEST(SceneView, PictureNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"art", "art.png"},
      {"art.png", "art.png"},
      {"art.GIF", "art.GIF"},
      {"art.Png", "art.Png"},
      {"a.ans", "a.ans.png"},
      {"gif", "gif.png"},
      {"dir.gif/x", "dir.gif/x.png"},
  };
  for (const auto& [chosen, written] : cases) EXPECT_EQ(scenePictureName(chosen), written);
}

}  // namespace
}  // namespace tapestra::session
