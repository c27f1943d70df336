/*
 * Checks pixel copying and scaling, filling, conversion between pixel formats and the size limits
 * of a bitmap. When a copy shrinks a picture, several source pixels are ANDed into one target
 * pixel. The table of copy cases therefore uses source colours that each have one bit of their own
 * cleared, so the result reveals which pixels took part. The cases run on device and 24-bit
 * bitmaps, which must agree.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/halftone.h"

namespace tapestra {
namespace {

// Source pixel (x, y) has every bit set except bit x + 10 y, so the AND of any set of source
// pixels tells exactly which pixels took part.
Color tagged(int x, int y) {
  // Needs x below 10 and x + 10 y below 24, or two pixels share a bit or the tag falls outside the
  // colour. Pixel (2, 1) clears bit 12 and gives 0xFFEFFF.
  return 0xFFFFFFu & ~(1u << (x + 10 * y));
}

struct At {
  int x, y;
};
Color andOf(std::initializer_list<At> pixels) {
  Color v = 0xFFFFFF;
  for (At p : pixels) v &= tagged(p.x, p.y);
  return v;
}

// Has 12 bits cleared, while the expected copies clear four at most, so it cannot be mistaken for
// a copied pixel.
constexpr Color kUntouched = 0x5A5A5A;

Bitmap taggedSource(int w, int h, PixelFormat f) {
  Bitmap b(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, tagged(x, y));
  return b;
}

// The source rectangle comes before the target one here, but copyRect takes the target first.
// Right and bottom edges are exclusive.
struct CopyCase {
  std::string name;
  Size src;
  Size dst;
  Rect from;
  Rect to;
  std::vector<Color> expected;  // destination, row by row
};

std::vector<CopyCase> copyCases() {
  const Color u = kUntouched;
  // The scale follows from the full rectangles, before clipping: target {-1, -1, 1, 1} puts source
  // (1, 1) into the bitmap's corner. A source range past the edge uses its inner pixels only.
  // Columns 0 to 3 onto two targets pair 2 with 3, and as a source 3 wide has no column 3, column
  // 2 stands alone. Where no inner pixel is left, the target keeps its old colour.
  return {
      {"equal size",
       {3, 1},
       {3, 1},
       {0, 0, 3, 1},
       {0, 0, 3, 1},
       {andOf({{0, 0}}), andOf({{1, 0}}), andOf({{2, 0}})}},
      {"growing 2 to 4",
       {2, 1},
       {4, 1},
       {0, 0, 2, 1},
       {0, 0, 4, 1},
       {andOf({{0, 0}}), andOf({{0, 0}}), andOf({{1, 0}}), andOf({{1, 0}})}},
      {"shrink 4 to 3 ANDs the last pair",
       {4, 1},
       {3, 1},
       {0, 0, 4, 1},
       {0, 0, 3, 1},
       {andOf({{0, 0}}), andOf({{1, 0}}), andOf({{2, 0}, {3, 0}})}},
      {"shrink 9 to 8 ANDs the last pair",
       {9, 1},
       {8, 1},
       {0, 0, 9, 1},
       {0, 0, 8, 1},
       {andOf({{0, 0}}), andOf({{1, 0}}), andOf({{2, 0}}), andOf({{3, 0}}), andOf({{4, 0}}),
        andOf({{5, 0}}), andOf({{6, 0}}), andOf({{7, 0}, {8, 0}})}},
      {"2-D shrink 4x2 to 3x1",
       {4, 2},
       {3, 1},
       {0, 0, 4, 2},
       {0, 0, 3, 1},
       {andOf({{0, 0}, {0, 1}}), andOf({{1, 0}, {1, 1}}), andOf({{2, 0}, {3, 0}, {2, 1}, {3, 1}})}},
      {"shrink in one axis, grow in the other",
       {4, 1},
       {2, 2},
       {0, 0, 4, 1},
       {0, 0, 2, 2},
       {andOf({{0, 0}, {1, 0}}), andOf({{2, 0}, {3, 0}}), andOf({{0, 0}, {1, 0}}),
        andOf({{2, 0}, {3, 0}})}},
      {"clipped at the left and top",
       {2, 2},
       {2, 2},
       {0, 0, 2, 2},
       {-1, -1, 1, 1},
       {andOf({{1, 1}}), u, u, u}},
      {"clipped at the right and bottom",
       {2, 2},
       {2, 2},
       {0, 0, 2, 2},
       {1, 1, 3, 3},
       {u, u, u, andOf({{0, 0}})}},
      {"destination wholly outside", {2, 1}, {2, 1}, {0, 0, 2, 1}, {2, 0, 4, 1}, {u, u}},
      {"source partly outside takes no part",
       {2, 1},
       {3, 1},
       {-1, 0, 2, 1},
       {0, 0, 3, 1},
       {u, andOf({{0, 0}}), andOf({{1, 0}})}},
      {"shrink over a source edge ANDs only inside pixels",
       {3, 1},
       {2, 1},
       {0, 0, 4, 1},
       {0, 0, 2, 1},
       {andOf({{0, 0}, {1, 0}}), andOf({{2, 0}})}},
      {"source offset", {3, 2}, {1, 1}, {2, 1, 3, 2}, {0, 0, 1, 1}, {andOf({{2, 1}})}},
  };
}

TEST(CopyRect, TableOfCasesInEveryFormatPath) {
  // Device-to-device takes the fast paths; Bits24 the general one.
  for (PixelFormat f : {PixelFormat::Device, PixelFormat::Bits24}) {
    for (const CopyCase& c : copyCases()) {
      SCOPED_TRACE(c.name + (f == PixelFormat::Device ? " (device)" : " (24 bits)"));
      const Bitmap src = taggedSource(c.src.width, c.src.height, f);
      Bitmap dst(c.dst.width, c.dst.height, f);
      dst.fill(kUntouched);
      copyRect(dst, c.to, src, c.from);
      std::vector<Color> got;
      for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) got.push_back(dst.pixel(x, y));
      EXPECT_EQ(got, c.expected);
    }
  }
}

// The view scrolls by copying a band of itself up or down by one text row.
TEST(CopyRect, WithinOneBitmapMovesUpAndDown) {
  for (bool scaledPath : {false, true}) {
    SCOPED_TRACE(scaledPath ? "24 bits" : "device");
    const PixelFormat f = scaledPath ? PixelFormat::Bits24 : PixelFormat::Device;
    auto column = [&] {
      Bitmap b(1, 5, f);
      for (int y = 0; y < 5; ++y) b.setPixel(0, y, Color(10 + y));
      return b;
    };
    auto values = [](const Bitmap& b) {
      std::vector<Color> v;
      for (int y = 0; y < b.height(); ++y) v.push_back(b.pixel(0, y));
      return v;
    };
    Bitmap up = column();
    // Rows 0 to 2 receive the old rows 2 to 4; rows 3 and 4 lie outside the target and keep 13 and
    // 14.
    copyRect(up, {0, -2, 1, 3}, up, {0, 0, 1, 5});
    EXPECT_EQ(values(up), (std::vector<Color>{12, 13, 14, 13, 14}));
    Bitmap down = column();
    // Source and target overlap. Copying from the top row on would overwrite row 2 with 10 before
    // it is read and leave 10 instead of 12 in row 4.
    copyRect(down, {0, 2, 1, 7}, down, {0, 0, 1, 5});
    EXPECT_EQ(values(down), (std::vector<Color>{10, 11, 10, 11, 12}));
    Bitmap shrunk = column();  // a scaled copy reads the picture as it was before
    copyRect(shrunk, {0, 1, 1, 3}, shrunk, {0, 0, 1, 4});
    EXPECT_EQ(values(shrunk), (std::vector<Color>{10, 10 & 11, 12 & 13, 13, 14}));
  }
}

// The cell cache scales its probes by the spans alone; they must give copyRect's pixels.
TEST(CopySpans, GiveCopyRectOfWholePictures) {
  const Size cases[][2] = {{{9, 16}, {8, 16}}, {{9, 16}, {16, 32}}, {{4, 6}, {3, 6}},
                           {{8, 8}, {8, 8}},   {{7, 5}, {2, 3}},    {{1, 1}, {5, 2}}};
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(std::to_string(from.width) + "x" + std::to_string(from.height) + " onto " +
                 std::to_string(to.width) + "x" + std::to_string(to.height));
    // Sources too large for tagged(): scattered values, whose ANDs still differ.
    Bitmap src(from.width, from.height);
    for (int y = 0; y < from.height; ++y)
      for (int x = 0; x < from.width; ++x)
        src.setPixel(x, y, colorOnly(Color(x * 0x9E3779B1u + y * 0x85EBCA77u)));
    Bitmap dst(to.width, to.height);
    copyRect(dst, {0, 0, to.width, to.height}, src, {0, 0, from.width, from.height});
    // The target length is the first argument. Each span is a source range with both ends
    // included, and columns and rows are independent, so a target pixel is the AND over one column
    // span and one row span.
    const auto xs = copySpans(to.width, from.width), ys = copySpans(to.height, from.height);
    ASSERT_EQ(xs.size(), std::size_t(to.width));
    ASSERT_EQ(ys.size(), std::size_t(to.height));
    for (int y = 0; y < to.height; ++y) {
      for (int x = 0; x < to.width; ++x) {
        Color v = ~Color(0);
        for (int yy = ys[y].lo; yy <= ys[y].hi; ++yy)
          for (int xx = xs[x].lo; xx <= xs[x].hi; ++xx) v &= src.pixel(xx, yy);
        EXPECT_EQ(dst.pixel(x, y), colorOnly(v)) << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(copySpans(0, 4).empty());
}

// Colour 1 is told apart from the 0 of a new bitmap, so the test also relies on that starting
// value. The last two cases, one outside the bitmap and one of zero width, fill nothing.
TEST(FillRect, ClipsToTheBitmap) {
  struct Case {
    Rect r;
    std::vector<Color> expected;
  } cases[] = {
      {{-5, -5, 1, 1}, {1, 0, 0, 0}}, {{1, 1, 9, 9}, {0, 0, 0, 1}}, {{-1, 0, 5, 1}, {1, 1, 0, 0}},
      {{2, 0, 4, 2}, {0, 0, 0, 0}},   {{1, 1, 1, 2}, {0, 0, 0, 0}},
  };
  for (PixelFormat f : {PixelFormat::Device, PixelFormat::Bits32}) {
    for (const Case& c : cases) {
      Bitmap b(2, 2, f);
      fillRect(b, c.r, 1);
      EXPECT_EQ((std::vector<Color>{b.pixel(0, 0), b.pixel(1, 0), b.pixel(0, 1), b.pixel(1, 1)}),
                c.expected)
          << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
  }
}

// Bits15 keeps five bits of a channel: 130 becomes 16 of 31 and returns as 132, 7 becomes 0, and
// 250 becomes 31, which returns as 255. Bits16 has six bits for green, so 130 becomes 32 of 63 and
// returns as 130. White must survive, which it would not if the lost low bits came back as zeros.
TEST(Bitmap, SetFormatRoundTripsKeepWhatThePrecisionAllows) {
  struct Case {
    PixelFormat format;
    Color in;
    Color back;
  } cases[] = {
      {PixelFormat::Bits24, rgb(1, 2, 3), rgb(1, 2, 3)},
      {PixelFormat::Bits32, rgb(250, 129, 7), rgb(250, 129, 7)},
      {PixelFormat::Bits15, rgb(255, 132, 0), rgb(255, 132, 0)},
      {PixelFormat::Bits15, rgb(7, 7, 7), rgb(0, 0, 0)},
      {PixelFormat::Bits15, rgb(8, 130, 250), rgb(8, 132, 255)},
      {PixelFormat::Bits16, rgb(255, 130, 0), rgb(255, 130, 0)},
      {PixelFormat::Bits16, rgb(8, 4, 8), rgb(8, 4, 8)},
      {PixelFormat::Bits16, rgb(3, 3, 3), rgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    Bitmap b(3, 2);
    b.fill(c.in);
    b.setPixel(0, 0, kWhite);
    b.setFormat(c.format);
    b.setFormat(PixelFormat::Device);
    EXPECT_EQ(b.pixel(2, 1), c.back) << bitsPerPixel(c.format) << " bits, " << std::hex << c.in;
    EXPECT_EQ(b.pixel(0, 0), kWhite);
  }
}

// The cube indices fit 36 r + 6 g + b with levels 0 to 5 in steps of 51: full red is 5 * 36 = 180,
// grey 102 is 2 * 43 = 86 and white is 5 * 43 = 215.
TEST(Bitmap, ReductionToEightBitsUsesTheNearestHalftoneColour) {
  struct Case {
    Color in;
    unsigned index;
  } cases[] = {
      {rgb(250, 5, 5), 180},      // cube red
      {rgb(128, 0, 0), 216},      // exact half-intensity red
      {rgb(100, 100, 100), 86},   // tie between cube grey 102 and grey 98: lower index wins
      {rgb(192, 192, 190), 223},  // light grey
      {rgb(10, 10, 10), 225},     // grey 10
      {kWhite, 215},
  };
  Bitmap b(int(std::size(cases)), 1);
  for (int i = 0; i < b.width(); ++i) b.setPixel(i, 0, cases[i].in);
  b.setFormat(PixelFormat::Bits8);
  ASSERT_EQ(b.palette().size(), 256u);
  for (int i = 0; i < b.width(); ++i) {
    EXPECT_EQ(b.index(i, 0), cases[i].index) << std::hex << cases[i].in;
    // After the conversion pixel() gives the palette's colour, not the one that was set.
    EXPECT_EQ(b.pixel(i, 0), halftonePalette()[cases[i].index]);
  }
}

TEST(Bitmap, RefusesNegativeAndHugeSizes) {
  // 65536 by 8192 is 2^29 pixels, which at four bytes each would be 2^31 bytes, one more than a
  // signed 32-bit int can hold. A side of zero is allowed, and the painter tests use such an empty
  // probe.
  EXPECT_THROW(Bitmap(-1, 1), BitmapError);
  EXPECT_THROW(Bitmap(1 << 16, 1 << 13), BitmapError);
  EXPECT_NO_THROW(Bitmap(0, 5));
}

}  // namespace
}  // namespace tapestra
