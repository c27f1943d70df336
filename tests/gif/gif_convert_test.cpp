// Assign from a Bitmap: exact colours in first-occurrence order for Device pictures, the
// bitmap's own palette and indexes for 1/4/8 bits, the halftone palette for direct formats.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "gif/device_indexer.h"
#include "gif/gif_image.h"
#include "gif_write_util.h"
#include "platform/halftone.h"

namespace tapestra::gif {
namespace {

using testing::Bytes;

std::vector<Color> tableOf(const GifColorMap& map) {
  std::vector<Color> colors;
  for (int i = 0; i < map.EntryCount(); ++i) colors.push_back(map.Colors(i));
  return colors;
}

// Returns a reference into the image that gif owns, so gif must outlive it, while the bitmap may
// be a temporary. The checks are non-fatal: a wrong count is reported and the caller still goes on
// to its own checks.
const GifSubImage& convert(GifImage& gif, const Bitmap& bmp) {
  gif.Assign(bmp);
  EXPECT_EQ(gif.Images().Count(), 1);
  EXPECT_EQ(gif.Header().GlobalColorTable().EntryCount(), 0);
  return *gif.Images().SubImages(0);
}

Bytes dataOf(const GifSubImage& image) {
  return Bytes(image.Data(), image.Data() + image.DataSize());
}

TEST(GifConvert, DevicePageKeepsColoursInFirstOccurrenceOrder) {
  // White text in the top-left cell of a black page, and the same with a white first pixel.
  for (bool whiteFirst : {false, true}) {
    Bitmap page(32, 16);
    // The rectangle starts away from the corner, so pixel (0,0) stays black and black takes index
    // 0. Setting that one pixel to white swaps the table order without changing the set of
    // colours.
    page.fill(kBlack);
    fillRect(page, Rect{2, 3, 6, 10}, kWhite);
    if (whiteFirst) page.deviceRow(0)[0] = kWhite;
    GifImage gif;
    const GifSubImage& image = convert(gif, page);
    const std::vector<Color> expected =
        whiteFirst ? std::vector<Color>{kWhite, kBlack} : std::vector<Color>{kBlack, kWhite};
    EXPECT_EQ(tableOf(image.LocalColorTable()), expected);
    EXPECT_EQ(image.LocalColorTable().BitsPerPixel(), 1);
    // A round trip through giflib checks the written file independently of this library's own
    // reader. The pixels are compared by colour, not by index.
    const auto decoded = testing::decodeWithGiflib(testing::saveToBytes(gif));
    EXPECT_EQ(decoded.colors.size(), 2u);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(decoded.colors[decoded.pixels[std::size_t(y * 32 + x)]], page.pixel(x, y));
  }
}

TEST(GifConvert, SixteenColoursAndMoreThanTheCacheHolds) {
  // Cycling through more colours than the 8 cache slots hold, and the top byte is ignored.
  const auto colors = testing::distinctColors(16);
  // Each colour runs for three pixels. Row 0 reaches x / 3 = 12 and so brings in colours 0 to 12;
  // row 1 starts at 5 and adds 13, 14 and 15. Pixels 0 and 1 share a colour, which the next
  // statement relies on.
  Bitmap page =
      testing::devicePicture(37, 11, colors, [](int x, int y) { return (x / 3 + y * 5) % 16; });
  page.deviceRow(0)[1] |= 0xFF000000u;  // same colour as pixel 0 once the top byte is dropped
  GifImage gif;
  const GifSubImage& image = convert(gif, page);
  EXPECT_EQ(image.LocalColorTable().EntryCount(), 16);
  EXPECT_EQ(image.LocalColorTable().BitsPerPixel(), 4);
  // Rebuilds the expected table with a plain linear search in row order, so it doesn't depend on
  // any cache in the converter.
  std::vector<Color> order;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) {
      const Color c = page.pixel(x, y);
      if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
      ASSERT_EQ(image.LocalColorTable().Colors(image.Data()[y * 37 + x]), c);
    }
  EXPECT_EQ(tableOf(image.LocalColorTable()), order);
}

TEST(GifConvert, AllBlackPageHasOneEntryAndABlackPad) {
  // The page is never filled, so the expected single black entry also relies on a new device
  // bitmap starting out as zeros.
  Bitmap page(16, 8);
  GifImage gif;
  const GifSubImage& image = convert(gif, page);
  EXPECT_EQ(tableOf(image.LocalColorTable()), std::vector<Color>{kBlack});
  EXPECT_EQ(image.LocalColorTable().BitsPerPixel(), 1);
  const Bytes file = testing::saveToBytes(gif);
  // The 6-byte signature, the 7-byte screen descriptor and the 10-byte image descriptor put the
  // image's packed byte at offset 22. 0x80 sets only the local table flag; a size field of 0 means
  // 2^(0+1) = 2 entries.
  EXPECT_EQ(file[22], 0x80);
  // Two entries of three bytes each: the one real colour and the pad that fills the table up to a
  // power of two.
  EXPECT_EQ(Bytes(file.begin() + 23, file.begin() + 29), Bytes(6, 0));
  // The LZW minimum code size follows the table. GIF requires at least 2 here, even for one-bit
  // pixels.
  EXPECT_EQ(file[29], 2);
}

TEST(GifConvert, AtMost256DistinctColours) {
  for (int n : {256, 257}) {
    const auto colors = testing::distinctColors(n);
    // Row 0 holds every colour once and row 1 is the same cycle shifted by one. With n = 257 the
    // surplus colour is therefore the last pixel of row 0.
    const Bitmap page =
        testing::devicePicture(n, 2, colors, [n](int x, int y) { return (x + y) % n; });
    GifImage gif;
    if (n == 257) {
      try {
        gif.Assign(page);
        FAIL() << "no exception";
      } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Color table overflow");
      }
      // A failed Assign must not leave a half-converted image in the list.
      EXPECT_EQ(gif.Images().Count(), 0);
    } else {
      EXPECT_EQ(convert(gif, page).LocalColorTable().BitsPerPixel(), 8);
    }
  }
}

// The straightforward conversion: Add of every pixel's colour, rows from the top.
std::pair<std::vector<Color>, Bytes> addEveryPixel(const Bitmap& page) {
  GifImage gif;
  // This image is a local that only points to gif as its parent; it is not in gif's image list.
  // Its empty local table is all the helper needs.
  GifSubImage image(&gif);
  Bytes data;
  // Add returns the index of a colour already in the table or appends it. Indexes stay within 0 to
  // 255 because the table throws beyond 256 entries, so the cast loses nothing.
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      data.push_back(std::uint8_t(image.LocalColorTable().Add(colorOnly(page.pixel(x, y)))));
  return {tableOf(image.LocalColorTable()), data};
}

TEST(GifConvert, GroupedConversionEqualsAddOfEveryPixel) {
  // Pictures that meet the edges of the eight-pixel groups and of the pair of last colours:
  // runs across row ends, one-pixel and odd widths, cells of two colours that change or keep
  // one of the pair, a third colour inside a group, white (all colour bits set) first, top
  // bytes that must be ignored, exactly 256 colours.
  const auto many = testing::distinctColors(256);
  // The fixed seed makes the random case repeat from run to run. The generator is drawn from only
  // while the page is filled; both conversions then read the same stored pixels.
  std::mt19937 rng(5);
  struct Case {
    const char* name;
    int w, h;
    std::function<Color(int, int)> pixel;
  };
  // Two cases traced. Runs of ten in a width of 13: the second run covers x = 10 to 12 of row 0
  // and goes on through x = 6 of row 1. In the third-colour case squares modulo 3 are only 0 or 1,
  // so row 0 uses colours 0 and 1, and colour 2 first appears at x = 1 of row 1, the second pixel
  // of a group since 24 is a multiple of 8.
  const std::vector<Case> cases = {
      {"runs across rows", 13, 7,
       [](int x, int y) { return (y * 13 + x) / 10 % 2 ? kWhite : kBlack; }},
      {"one pixel wide", 1, 40, [&](int, int y) { return many[std::size_t(y % 5)]; }},
      {"white first, top bytes", 17, 3,
       [](int x, int y) { return (x + y) % 3 ? 0xFFFFFFFFu : Color(0x01000000u * unsigned(x)); }},
      {"two-colour cells", 64, 4,
       [&](int x, int y) { return (x * 5 + y) % 3 ? many[std::size_t(x / 8 % 4)] : many[9]; }},
      {"third colour in a group", 24, 3,
       [&](int x, int y) { return many[std::size_t((x * x + y) % 3)]; }},
      {"random of 6", 41, 9, [&](int, int) { return many[rng() % 6]; }},
      {"256 colours", 257, 3, [&](int x, int y) { return many[std::size_t((x + 3 * y) % 256)]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap page(c.w, c.h);
    // Pixels are written straight into the rows so that the top bytes some cases set reach the
    // converter.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) page.deviceRow(y)[x] = c.pixel(x, y);
    const auto [table, data] = addEveryPixel(page);
    GifImage gif;
    const GifSubImage& image = convert(gif, page);
    EXPECT_EQ(tableOf(image.LocalColorTable()), table);
    EXPECT_EQ(dataOf(image), data);
    // The same in pieces of every length from 1 to 11: groups and pairs carry over.
    for (std::size_t piece = 1; piece <= 11; ++piece) {
      // Each piece length needs a fresh table, because the indexer adds colours to the table it
      // was given. One indexer then serves all pieces, so its state has to stay valid between
      // calls.
      GifSubImage target(&gif);
      DeviceIndexer indexer(target.LocalColorTable());
      Bytes out(data.size());
      // Treats the page as a single run of pixels from row 0, so device rows must lie in memory
      // top-down without gaps. The minimum trims the last piece: 91 pixels in pieces of 11 leave a
      // final piece of 3.
      for (std::size_t i = 0; i < out.size(); i += piece)
        indexer.convert(page.deviceRow(0) + i, std::min(piece, out.size() - i), out.data() + i);
      ASSERT_EQ(out, data) << piece;
      ASSERT_EQ(tableOf(target.LocalColorTable()), table) << piece;
    }
  }
  // A 257th colour fails wherever it falls in a group.
  for (int at : {0, 3, 7, 8, 12}) {
    std::vector<Color> pixels(many);
    pixels.insert(pixels.begin() + 200 + at, rgb(1, 2, 3));
    GifImage gif;
    GifSubImage target(&gif);
    DeviceIndexer indexer(target.LocalColorTable());
    Bytes out(pixels.size());
    EXPECT_THROW(indexer.convert(pixels.data(), pixels.size(), out.data()), GIFException) << at;
  }
}

TEST(GifConvert, PalettisedBitmapsKeepTheirTableAndIndexes) {
  struct Case {
    PixelFormat format;
    int paletteSize;
    int expectedEntries;
  };
  // A short palette keeps its own length, as with 5 entries at 8 bits, while a 4-bit bitmap with
  // no palette gets a full table of 16 black entries.
  for (const Case c : {Case{PixelFormat::Bits8, 256, 256}, Case{PixelFormat::Bits8, 5, 5},
                       Case{PixelFormat::Bits4, 16, 16}, Case{PixelFormat::Bits4, 0, 16},
                       Case{PixelFormat::Bits1, 2, 2}, Case{PixelFormat::Bits1, 1, 1}}) {
    SCOPED_TRACE(bitsPerPixel(c.format));
    const int w = 13, h = 5;  // odd width: rows have padding that must be skipped
    Bitmap bmp(w, h, c.format);
    for (int i = 0; i < c.paletteSize; ++i)
      bmp.palette().push_back(i == 3 ? rgb(1, 2, 3) : rgb(std::uint8_t(i), 9, std::uint8_t(i * 3)));
    if (c.paletteSize > 4) bmp.palette()[4] = rgb(1, 2, 3);  // duplicates stay
    const unsigned slots = 1u << bitsPerPixel(c.format);
    // With an empty palette this gives 1, so the modulo below never divides by zero and every
    // pixel gets index 0.
    const unsigned used = std::max(1, c.paletteSize);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        bmp.setIndex(x, y, unsigned(x * 7 + y * 3) % std::min(slots, used));
    GifImage gif;
    const GifSubImage& image = convert(gif, bmp);
    ASSERT_EQ(image.LocalColorTable().EntryCount(), c.expectedEntries);
    for (int i = 0; i < c.expectedEntries; ++i)
      EXPECT_EQ(image.LocalColorTable().Colors(i),
                i < c.paletteSize ? colorOnly(bmp.palette()[std::size_t(i)]) : kBlack);
    // Indexes are compared, not colours. Looking up entry 4 by colour could give its twin 3, so
    // this holds only if indexes are copied as they are.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(image.Data()[y * w + x], bmp.index(x, y)) << x << "," << y;
  }
}

TEST(GifConvert, DirectFormatsGoThroughTheHalftonePalette) {
  for (PixelFormat f :
       {PixelFormat::Bits24, PixelFormat::Bits32, PixelFormat::Bits16, PixelFormat::Bits15}) {
    Bitmap bmp(9, 4, f);
    const Color ansi[] = {rgb(170, 0, 0), rgb(85, 255, 85), rgb(170, 85, 0), kWhite};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x) bmp.setPixel(x, y, ansi[(x + y) % 4]);
    GifImage gif;
    const GifSubImage& image = convert(gif, bmp);
    const auto& halftone = halftonePalette();
    // The whole palette is stored, however few of its colours the picture uses.
    EXPECT_EQ(tableOf(image.LocalColorTable()),
              std::vector<Color>(halftone.begin(), halftone.end()));
    // The expected index comes from the pixel read back, not from the colour that was set, since
    // 15- and 16-bit formats can't hold every colour exactly.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x)
        ASSERT_EQ(image.Data()[y * 9 + x], nearestHalftoneIndex(bmp.pixel(x, y)));
    EXPECT_NE(image.LocalColorTable().Colors(image.Data()[0]), ansi[0]);  // 170 is not on the cube
  }
}

TEST(GifConvert, EmptyBitmapGivesAnEmptyImage) {
  // One zero side is enough: a 5 by 0 bitmap must give width 0 as well, not 5.
  for (const Size s : {Size{0, 0}, Size{5, 0}, Size{0, 5}}) {
    GifImage gif;
    const GifSubImage& image = convert(gif, Bitmap(s.width, s.height));
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.DataSize(), 0u);
    EXPECT_EQ(gif.Width(), 0);
    EXPECT_EQ(gif.Height(), 0);
  }
}

TEST(GifColorMap, CapacityFindAndImport) {
  GifImage gif;
  GifSubImage image(&gif);
  GifColorMap& map = image.LocalColorTable();
  EXPECT_EQ(map.EntryCapacity(), 0);
  std::vector<int> capacities;
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(map.Add(rgb(std::uint8_t(i), 0, 0)), i);
    // Capacity is recorded after each Add and only when it changes, so the initial 0 is not in the
    // list. It starts at 16, moves to 32 and then grows in steps of 32.
    if (capacities.empty() || capacities.back() != map.EntryCapacity())
      capacities.push_back(map.EntryCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{16, 32, 64, 96, 128, 160, 192, 224, 256}));
  // A full table still finds colours it already has; only a new colour throws.
  EXPECT_EQ(map.Add(rgb(5, 0, 0)), 5);
  EXPECT_THROW(map.Add(rgb(0, 1, 0)), GIFException);
  map.Grow(10);
  EXPECT_EQ(map.EntryCapacity(), 256);

  // Duplicates: the highest index wins unless the table is sorted.
  const std::uint8_t dib[] = {3, 2, 1, 0, 9, 9, 9, 0, 3, 2, 1, 0xFF};
  // Importing replaces the 256 entries rather than adding to them, and the capacity shrinks back
  // to 16.
  map.ImportDIBColors(dib, 3);
  EXPECT_EQ(map.EntryCount(), 3);
  EXPECT_EQ(map.EntryCapacity(), 16);
  EXPECT_EQ(map.Colors(0), rgb(1, 2, 3));
  EXPECT_EQ(map.FindEntry(rgb(1, 2, 3)), 2);
  map.SortFlag = true;
  EXPECT_EQ(map.FindEntry(rgb(1, 2, 3)), 0);
  EXPECT_EQ(map.FindEntry(rgb(7, 7, 7)), -1);
  // Growing keeps the entries, as the check of entry 1 shows.
  map.Grow(40);
  EXPECT_EQ(map.EntryCapacity(), 64);
  EXPECT_EQ(map.Colors(1), rgb(9, 9, 9));
  map.ImportDIBColors(dib, 0);
  EXPECT_EQ(map.EntryCount(), 0);
  EXPECT_EQ(map.BitsPerPixel(), 0);

  // The expected value is the smallest number of bits whose power of two covers the count, but at
  // least 1 for a non-empty table. For example, 17 exceeds 16 and needs 5 bits.
  const int expectedBits[][2] = {{1, 1}, {2, 1},  {3, 2},  {4, 2},   {5, 3},
                                 {9, 4}, {16, 4}, {17, 5}, {129, 8}, {256, 8}};
  for (const auto& [count, bits] : expectedBits) {
    map.Clear();
    for (int i = 0; i < count; ++i) map.Add(rgb(0, std::uint8_t(i), 0));
    EXPECT_EQ(map.BitsPerPixel(), bits) << count;
  }
}

TEST(GifColorMap, OptimizeSortsByUseAndRemapsPixels) {
  GifImage gif;
  // Black is used once, white twice and rgb(1, 1, 1) three times, so sorting by falling use
  // exactly reverses the table.
  gif.Assign(testing::devicePicture(6, 1, {kBlack, kWhite, rgb(1, 1, 1)}, [](int x, int) {
    return x == 0 ? 0 : x < 3 ? 1 : 2;
  }));
  GifSubImage& image = *gif.Images().SubImages(0);
  image.LocalColorTable().Optimize();
  EXPECT_TRUE(image.LocalColorTable().SortFlag);
  EXPECT_EQ(tableOf(image.LocalColorTable()), (std::vector<Color>{rgb(1, 1, 1), kWhite, kBlack}));
  // The pixels were 0, 1, 1, 2, 2, 2. Old index 0 becomes 2 and old 2 becomes 0, so each pixel
  // still shows its colour.
  EXPECT_EQ(dataOf(image), (Bytes{2, 1, 1, 0, 0, 0}));
  // The sort flag for colour tables came with GIF89a, so a sorted table raises the file version.
  EXPECT_EQ(gif.FileVersion(), GifVersion::GIF89a);
}

TEST(GifConvert, ClearKeepsPositionAndDropsTheRest) {
  GifImage gif;
  EXPECT_EQ(gif.Header().PackedFields, 0);  // a new header is all zero; Clear recomputes it
  gif.Header().BackgroundColorIndex = 3;
  gif.Assign(testing::devicePicture(4, 4, {kBlack, kWhite}, [](int x, int) { return x & 1; }));
  GifSubImage& image = *gif.Images().SubImages(0);
  // Makes sure there is a cached bitmap to drop; otherwise the null check after Clear would prove
  // nothing.
  ASSERT_NE(image.CachedBitmap(), nullptr);
  image.ImageDescriptor.Left = 2;
  image.Extensions().Add(std::make_unique<GifGraphicControlExtension>(&image));
  image.Clear();
  EXPECT_EQ(image.Left(), 2);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Extensions().Count(), 0);
  // The list owns the extension, so this shortcut to it must be reset when the list is emptied or
  // it would dangle.
  EXPECT_EQ(image.GraphicControlExtension(), nullptr);
  EXPECT_EQ(image.CachedBitmap(), nullptr);
  // This removes the image from the list, so the reference taken above must not be used from here
  // on.
  gif.Clear();
  EXPECT_EQ(gif.Images().Count(), 0);
  EXPECT_EQ(gif.Width(), 0);
  EXPECT_EQ(gif.Header().BackgroundColorIndex, 3);
  // 0x77 has the global table flag and the sort flag clear, with colour resolution and table size
  // both at 7, which stand for 8 bits and 256 entries.
  EXPECT_EQ(gif.Header().PackedFields, 0x77);
}

}  // namespace
}  // namespace tapestra::gif
