// Drawing loaded images: placement and scaling, transparency, dithering to the colour cube, the
// animation's frame composition, and the picture-format registry.

#include <gtest/gtest.h>

#include <set>

#include "gif/gif_animator.h"
#include "gif/gif_draw.h"
#include "gif/gif_formats.h"
#include "gif/gif_image.h"
#include "gif/gif_render_cache.h"
#include "gif_read_oracle.h"

namespace tapestra::gif {
namespace {

// A test's pick function returns an index into these four colours. They differ from each other and
// from kPaper, so a target pixel tells which index painted it, or that nothing did. None is built
// purely from multiples of 51, so none is itself a dither cube colour and a dithered pixel can't
// pass for an undithered one.
const Color kTable[4] = {rgb(10, 20, 30), rgb(200, 0, 0), rgb(0, 180, 0), rgb(90, 90, 250)};
const Color kPaper = rgb(1, 2, 3);

// Restores the process-wide drawing settings after a test.
struct Settings {
  // The settings are captured when the object is built and written back by the destructor, which
  // also runs when a failed ASSERT leaves the test early. Declare it before changing either
  // global.
  GifDrawOptions options = GIFImageDefaultDrawOptions;
  bool palette = GIFPaletteDisplay;
  ~Settings() {
    GIFImageDefaultDrawOptions = options;
    GIFPaletteDisplay = palette;
  }
};

// A frame with pixels pick(x, y) in 0..3, added to the image (global 4-colour table).
template <class Pick>
GifSubImage* addFrame(GifImage& gif, int left, int top, int w, int h, Pick pick) {
  // The table is filled on the first call for an image. Later frames share those four entries
  // instead of appending them again.
  if (gif.Header().GlobalColorTable().EntryCount() == 0)
    for (Color c : kTable) gif.Header().GlobalColorTable().Add(c);
  auto frame = std::make_unique<GifSubImage>(&gif);
  frame->ImageDescriptor.Left = std::uint16_t(left);
  frame->ImageDescriptor.Top = std::uint16_t(top);
  frame->ImageDescriptor.Width = std::uint16_t(w);
  frame->ImageDescriptor.Height = std::uint16_t(h);
  // The size must be in the descriptor before the pixels are allocated, because the loop below
  // writes w * h bytes through Data().
  frame->NewImage();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame->Data()[y * w + x] = std::uint8_t(pick(x, y));
  // Ownership moves into the image on the next line, so the returned pointer is valid only while
  // the image keeps the frame.
  GifSubImage* raw = frame.get();
  gif.Add(std::move(frame));
  return raw;
}

// The disposal method goes into the bits from 2 up and the transparency flag into bit 0: disposal
// 3 with a transparent index gives 3 << 2 | 1 = 13. A transparent value of -1 means that no index
// is transparent, which leaves index 0 usable. The delay is in hundredths of a second.
GifGraphicControlExtension* addControl(GifSubImage* frame, int disposal, int transparent = -1,
                                       int delay = 0) {
  auto g = std::make_unique<GifGraphicControlExtension>(frame);
  g->PackedFields = std::uint8_t(disposal << 2 | (transparent >= 0 ? 1 : 0));
  g->TransparentColorIndex = std::uint8_t(transparent >= 0 ? transparent : 0);
  g->DelayTime = std::uint16_t(delay);
  // PackedFields is written directly above, so the frame's own transparent mark is set separately
  // here.
  if (transparent >= 0) frame->SetTransparent(true);
  GifGraphicControlExtension* raw = g.get();
  frame->Extensions().Add(std::move(g));
  return raw;
}

Bitmap paper(int w, int h) {
  Bitmap b(w, h, PixelFormat::Device);
  b.fill(kPaper);
  return b;
}

// The last two cases need an intermediate wider than 32 bits: 65535 * 65535 is 4294836225 and
// 2000000000 * 3 is 6000000000, although both quotients fit an int. The sign cases put the minus
// on each operand in turn, and 2.5 must become 3 or -3 whichever one carries it.
TEST(GifDraw, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, want;
  };
  for (const Case& k :
       {Case{1, 1, 2, 1}, Case{-1, 1, 2, -1}, Case{3, 1, 2, 2}, Case{5, 1, 2, 3}, Case{2, 2, 3, 1},
        Case{1, 1, 3, 0}, Case{-5, 1, 2, -3}, Case{5, -1, 2, -3}, Case{5, 1, -2, -3},
        Case{65535, 65535, 65535, 65535}, Case{2000000000, 3, 4, 1500000000}}) {
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.want) << k.a << " * " << k.b << " / " << k.c;
  }
}

TEST(GifDraw, FrameLandsScaledInTheTarget) {
  Settings keep;
  GifImage gif;
  gif.Header().LogicalScreenWidth = 100;
  gif.Header().LogicalScreenHeight = 100;
  // Cells of 10 x 10 pixels alternate between index 2 and index 1, so a shifted or wrongly scaled
  // draw shows up inside the frame as well as at its edges.
  addFrame(gif, 10, 10, 30, 20, [](int x, int y) { return (x / 10 + y / 10) % 2 ? 1 : 2; });
  Bitmap target = paper(200, 200);
  gif.Draw(target, Rect{0, 0, 200, 200});
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      // The 100 x 100 screen is doubled, so the frame at (10, 10) of size 30 x 20 covers x from 20
      // to 79 and y from 20 to 59, with cells 20 pixels wide. Everything around it must stay
      // paper.
      const bool inside = x >= 20 && x < 80 && y >= 20 && y < 60;
      const Color want = inside ? kTable[((x - 20) / 20 + (y - 20) / 20) % 2 ? 1 : 2] : kPaper;
      ASSERT_EQ(target.pixel(x, y), want) << x << "," << y;
    }
  // Into a rectangle elsewhere in the target, shrunk: the frame's place scales with it.
  EXPECT_EQ(frameRect(gif, *gif.Images().SubImages(0), Rect{50, 60, 100, 110}),
            (Rect{55, 65, 70, 75}));
}

// The page goes through a save and a load before it is drawn. Its levels 85 and 170 are not
// multiples of 51, so dithering to the cube would change the colours and fail the comparison.
TEST(GifDraw, PagePictureDrawsInItsOwnColours) {
  Settings keep;
  Bitmap page(64, 40, PixelFormat::Device);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x)
      page.deviceRow(y)[x] =
          (x / 8 + y / 8) % 3 == 0 ? rgb(170, 85, 0) : rgb(0, 0, 170 + (x % 2) * 85);
  GifImage written;
  written.Assign(page);
  MemoryStream file;
  written.SaveToStream(file);
  GifImage gif;
  ASSERT_EQ(testing::loadBytes(gif, file.data()).error, "");
  Bitmap same = paper(64, 40), twice = paper(128, 80);
  gif.Draw(same, Rect{0, 0, 64, 40});
  gif.Draw(twice, Rect{0, 0, 128, 80});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) {
      // In the doubled picture, source pixel (x, y) fills a 2 x 2 block; the second check reads
      // that block's lower right corner.
      ASSERT_EQ(same.pixel(x, y), page.pixel(x, y));
      ASSERT_EQ(twice.pixel(2 * x + 1, 2 * y + 1), page.pixel(x, y));
    }
  // Halving ANDs the two columns that meet (the platform's stretch mode).
  Bitmap half = paper(32, 40);
  gif.Draw(half, Rect{0, 0, 32, 40});
  // Row 9 is blue here: column 2 has 170 and column 3 has 255, and 170 & 255 is 170. Averaging the
  // two would give a different value. The height is unchanged, so no rows are merged.
  EXPECT_EQ(half.pixel(1, 9), colorOnly(page.pixel(2, 9) & page.pixel(3, 9)));
}

TEST(GifDraw, TransparentIndexKeepsTheTarget) {
  Settings keep;
  GifImage gif;
  GifSubImage* frame = addFrame(gif, 0, 0, 8, 6, [](int x, int y) { return (x + y) % 4; });
  addControl(frame, 0, 3);
  for (bool option : {true, false}) {
    SCOPED_TRACE(option ? "transparent drawing" : "opaque drawing");
    // With goTransparent cleared, index 3 is painted in its table colour although the control
    // block still marks it transparent.
    gif.DrawOptions = option ? GIFImageDefaultDrawOptions
                             : GIFImageDefaultDrawOptions & ~GifDrawOptions(goTransparent);
    Bitmap target = paper(16, 12);
    gif.Draw(target, Rect{0, 0, 16, 12});
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        const int index = (x / 2 + y / 2) % 4;
        ASSERT_EQ(target.pixel(x, y), index == 3 && option ? kPaper : kTable[index])
            << x << "," << y;
      }
  }
}

TEST(GifDraw, DitheringOnlyToCubeColours) {
  Settings keep;
  const std::vector<Color>& cube = ditherCube();
  ASSERT_EQ(cube.size(), 216u);
  // A cube index is 36 * red + 6 * green + blue with levels 0 to 5 in steps of 51, so 180 + 12 + 1
  // = 193 stands for levels 5, 2, 1.
  EXPECT_EQ(cube[36 * 5 + 6 * 2 + 1], rgb(255, 102, 51));
  const std::set<Color> cubeSet(cube.begin(), cube.end());
  struct Case {
    GifDrawOptions options;
    bool paletteDisplay;
    bool dithered;
  };
  const GifDrawOptions base = GIFImageDefaultDrawOptions;
  // With the default options the palette display setting decides whether dithering happens.
  // Without goAutoDither it happens on a true colour display too, and without goDither it doesn't
  // happen even on a palette display.
  for (const Case& c : {Case{base, false, false}, Case{base, true, true},
                        Case{base & ~GifDrawOptions(goAutoDither), false, true},
                        Case{base & ~GifDrawOptions(goDither), true, false}}) {
    SCOPED_TRACE(std::to_string(c.options) + (c.paletteDisplay ? " palette" : " true colour"));
    GIFPaletteDisplay = c.paletteDisplay;
    GifImage gif;
    gif.DrawOptions = c.options;
    addFrame(gif, 0, 0, 20, 10, [](int x, int y) { return (x * 3 + y) % 4; });
    Bitmap target = paper(20, 10);
    gif.Draw(target, Rect{0, 0, 20, 10});
    std::set<Color> seen;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) {
        seen.insert(target.pixel(x, y));
        if (c.dithered) {
          ASSERT_TRUE(cubeSet.count(target.pixel(x, y))) << x << "," << y;
        } else {
          ASSERT_EQ(target.pixel(x, y), kTable[(x * 3 + y) % 4]);
        }
      }
    if (c.dithered) {
      // Mapping each table colour to its nearest cube colour would give at most four results, so a
      // fifth proves that error is carried between pixels.
      EXPECT_GT(seen.size(), 4u);  // error diffusion mixes neighbouring levels
    }
  }
  // A flat colour diffuses to the two cube levels around it, in proportion.
  std::vector<Color> grey(100, rgb(76, 76, 76));  // 1.5 steps of 51
  std::vector<std::uint8_t> out(100);
  ditherToCube(grey.data(), 10, 10, out.data());
  int high = 0;
  for (std::uint8_t i : out) {
    ASSERT_TRUE(i == 43 || i == 86) << int(i);  // (1,1,1) or (2,2,2)
    high += i == 86;
  }
  // An average of 76 needs (76 - 51) / 51, about 49 of the 100 pixels, at the higher level. The
  // margin accepts 44 to 56.
  EXPECT_NEAR(high, 50, 6);
}

TEST(GifDraw, WhatDrawsNothingAndWhatFails) {
  Settings keep;
  // An image without frames draws nothing and raises no error, so the target keeps its paper.
  GifImage empty;
  Bitmap target = paper(4, 4);
  empty.Draw(target, Rect{0, 0, 4, 4});
  EXPECT_EQ(target.pixel(0, 0), kPaper);

  GifImage noTable;
  auto frame = std::make_unique<GifSubImage>(&noTable);
  frame->ImageDescriptor.Width = 2;
  frame->ImageDescriptor.Height = 2;
  frame->NewImage();
  std::fill(frame->Data(), frame->Data() + 4, std::uint8_t(0));
  noTable.Add(std::move(frame));
  // FAIL is reached only if Draw returns normally; the exception and its exact text are the
  // expected result.
  try {
    noTable.Draw(target, Rect{0, 0, 4, 4});
    FAIL() << "drawn without a colour table";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "No global or local color table defined");
  }

  // A second image without a table of its own takes the first image's.
  GifImage borrowed;
  borrowed.Assign(Bitmap(2, 2, PixelFormat::Device));
  // The bitmap's image arrives with a table of its own. Replacing that with one known colour makes
  // index 0 recognisable when the second image borrows it.
  borrowed.Images().SubImages(0)->LocalColorTable().Clear();
  borrowed.Images().SubImages(0)->LocalColorTable().Add(rgb(9, 8, 7));
  auto second = std::make_unique<GifSubImage>(&borrowed);
  second->ImageDescriptor.Width = 2;
  second->ImageDescriptor.Height = 2;
  second->NewImage();
  std::fill(second->Data(), second->Data() + 4, std::uint8_t(0));
  GifSubImage* secondRaw = second.get();
  borrowed.Add(std::move(second));
  Bitmap small = paper(2, 2);
  // The second frame is drawn directly, because drawing the whole image shows the first frame.
  secondRaw->Draw(small, Rect{0, 0, 2, 2}, false);
  EXPECT_EQ(small.pixel(1, 1), rgb(9, 8, 7));
}

TEST(GifDraw, AnimationComposesFramesInOrder) {
  Settings keep;
  GifImage gif;
  gif.Header().LogicalScreenWidth = 8;
  gif.Header().LogicalScreenHeight = 6;
  // Frame 0 fills the screen, frame 1 covers x and y from 2 to 4, and frame 2 covers x and y from
  // 1 to 2. Frames 1 and 2 overlap only at (2, 2), which is why the points checked below tell the
  // disposal steps apart.
  GifSubImage* f0 = addFrame(gif, 0, 0, 8, 6, [](int, int) { return 0; });
  addControl(f0, 1, -1, 5);
  GifSubImage* f1 = addFrame(gif, 2, 2, 3, 3, [](int, int) { return 1; });
  addControl(f1, 2, -1, 30);  // restored to background afterwards
  GifSubImage* f2 = addFrame(gif, 1, 1, 2, 2, [](int x, int) { return x ? 3 : 2; });
  addControl(f2, 3, 3);  // transparent right column, restored to previous afterwards
  auto loop = std::make_unique<GifAppExtNSLoop>(f0);
  // The block counts repeats after the first play, so a LoopCount of 1 gives two plays in
  // loopCount().
  loop->LoopCount = 1;
  f0->Extensions().Add(std::move(loop));
  gif.Header().BackgroundColorIndex = 3;

  GifAnimator anim(gif);
  EXPECT_EQ(anim.frameCount(), 3);
  EXPECT_EQ(anim.size(), (Size{8, 6}));
  EXPECT_EQ(anim.delayMs(0), 50);
  EXPECT_EQ(anim.delayMs(1), 300);
  EXPECT_EQ(anim.delayMs(2), 100);  // no delay given
  EXPECT_EQ(anim.loopCount(), 2);
  EXPECT_EQ(anim.background(), kTable[3]);

  Bitmap canvas;
  auto at = [&](int x, int y) { return canvas.pixel(x, y); };
  // The canvas starts out empty; the first call gives it the size of the logical screen.
  ASSERT_TRUE(anim.composeNext(canvas));
  EXPECT_EQ(canvas.size(), (Size{8, 6}));
  EXPECT_EQ(at(3, 3), kTable[0]);
  ASSERT_TRUE(anim.composeNext(canvas));
  EXPECT_EQ(at(3, 3), kTable[1]);
  EXPECT_EQ(at(1, 1), kTable[0]);
  ASSERT_TRUE(anim.composeNext(canvas));
  // A frame's disposal takes effect when the next frame is composed: (3, 3) still showed frame 1
  // after the previous call.
  EXPECT_EQ(at(3, 3), kTable[3]);  // frame 1 went back to the background
  EXPECT_EQ(at(1, 1), kTable[2]);
  EXPECT_EQ(at(2, 2), kTable[3]);  // frame 2's transparent pixel shows the background there
  EXPECT_EQ(at(2, 1), kTable[0]);  // ... and frame 0 where frame 1 never was
  // The second play starts from a fresh canvas; after it, the animation ends.
  ASSERT_TRUE(anim.composeNext(canvas));
  EXPECT_EQ(anim.currentFrame(), 0);
  EXPECT_EQ(at(1, 1), kTable[0]);
  ASSERT_TRUE(anim.composeNext(canvas));
  ASSERT_TRUE(anim.composeNext(canvas));
  // Two plays of three frames make six successful calls. The seventh returns false and leaves the
  // current frame at 2.
  EXPECT_FALSE(anim.composeNext(canvas));
  EXPECT_EQ(anim.currentFrame(), 2);

  // Restore to previous: after frame 2, its square shows what was there before it.
  GifSubImage* f3 = addFrame(gif, 6, 4, 1, 1, [](int, int) { return 1; });
  (void)f3;
  // A new animator is built after the fourth frame was added, and it starts again from the first
  // play.
  GifAnimator again(gif);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(again.composeNext(canvas));
  // The fourth frame touches only (6, 4), so (1, 1) can return from frame 2's colour to frame 0's
  // only through restore to previous.
  EXPECT_EQ(at(1, 1), kTable[0]);
  EXPECT_EQ(at(6, 4), kTable[1]);

  // A still draw of an animation shows its first frame.
  Bitmap still = paper(8, 6);
  gif.Draw(still, Rect{0, 0, 8, 6});
  // Frame 1 would show kTable[1] at this point, so the value identifies frame 0.
  EXPECT_EQ(still.pixel(3, 3), kTable[0]);
}

TEST(GifDraw, PictureFormatsFindGifByExtension) {
  PictureFormats& formats = PictureFormats::instance();
  for (const char* name : {"a.gif", "dir.x/B.GIF", "c.Gif"}) {
    const PictureFormat* f = formats.find(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->description, "GIF Image");
  }
  // Only the last extension of the file name counts: "a.gif.ans" ends in another one, and the dot
  // in "dir.gif/file" belongs to the directory.
  EXPECT_EQ(formats.find("a.gif.ans"), nullptr);
  EXPECT_EQ(formats.find("dir.gif/file"), nullptr);
  auto picture = loadPicture(testing::fixturePath("im-anim-local.gif"));
  ASSERT_NE(dynamic_cast<GifImage*>(picture.get()), nullptr);
  EXPECT_EQ(picture->Width(), 16);
  EXPECT_EQ(picture->Height(), 12);
  EXPECT_THROW(loadPicture("picture.bmp"), GIFException);
  // The extension is a known one here, so the exception has to come from loading and not from the
  // format lookup.
  EXPECT_THROW(loadPicture(testing::fixturePath("label-f8.gif")), GIFException);
}

}  // namespace
}  // namespace tapestra::gif
