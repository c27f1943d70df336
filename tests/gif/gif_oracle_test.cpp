// Every file the writer makes decodes with giflib, an independent decoder, to exactly the
// pixels and colours that went in.

#include <gtest/gtest.h>

#include "gif/gif_image.h"
#include "gif_write_util.h"

namespace tapestra::gif {
namespace {

using testing::Bytes;

TEST(GifOracle, WrittenFilesDecodeToThePixelsThatWentIn) {
  const Size sizes[] = {{1, 1}, {3, 2}, {17, 5}, {1, 300}, {640, 400}, {2048, 2048}};
  const int colourCounts[] = {1, 2, 3, 16, 17, 200, 256};
  unsigned seed = 100;
  for (const Size s : sizes) {
    for (int colours : colourCounts) {
      // The largest size once, with the most colours, to keep the run short.
      if (s.width == 2048 && colours != 256 && colours != 2) continue;
      SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << " colours " << colours);
      const auto palette = testing::distinctColors(colours);
      // Runs and noise mixed, so that strings grow long and the table fills and clears.
      const Bytes pick = testing::randomIndexes(std::size_t(s.width) * s.height, colours, seed++);
      Bitmap bmp = testing::devicePicture(s.width, s.height, palette, [&](int x, int y) {
        const std::size_t i = std::size_t(y) * s.width + x;
        return pick[(i / 7) % 3 == 0 ? i - i % 7 : i];
      });
      GifImage gif;
      gif.Assign(bmp);
      const auto d = testing::decodeWithGiflib(testing::saveToBytes(gif));
      ASSERT_EQ(d.error, 0);
      ASSERT_EQ(d.width, s.width);
      ASSERT_EQ(d.height, s.height);
      ASSERT_EQ(d.pixels.size(), std::size_t(s.width) * s.height);
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
          ASSERT_EQ(d.colors.at(d.pixels[std::size_t(y) * s.width + x]), bmp.pixel(x, y))
              << x << "," << y;
    }
  }
}

TEST(GifOracle, InterlacedImagesWithAGlobalTableDecodeInRowOrder) {
  const Size sizes[] = {{1, 1}, {5, 2}, {4, 3}, {7, 9}, {33, 17}, {640, 400}};
  unsigned seed = 500;
  for (const Size s : sizes) {
    for (int colours : {2, 16, 256}) {
      SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << " colours " << colours);
      GifImage gif;
      for (const Color c : testing::distinctColors(colours)) gif.Header().GlobalColorTable().Add(c);
      auto image = std::make_unique<GifSubImage>(&gif);
      image->ImageDescriptor.Width = std::uint16_t(s.width);
      image->ImageDescriptor.Height = std::uint16_t(s.height);
      image->SetInterlaced(true);
      image->NewImage();
      const Bytes pixels = testing::randomIndexes(std::size_t(s.width) * s.height, colours, seed++);
      std::copy(pixels.begin(), pixels.end(), image->Data());
      gif.Add(std::move(image));
      const Bytes file = testing::saveToBytes(gif);
      const std::size_t descriptor =
          13 + 3 * std::size_t(1 << gif.Header().GlobalColorTable().BitsPerPixel());
      ASSERT_EQ(file[descriptor], 0x2C);
      EXPECT_EQ(file[descriptor + 9], 0x40);
      const auto d = testing::decodeWithGiflib(file);
      ASSERT_EQ(d.error, 0);
      EXPECT_EQ(d.pixels, pixels);  // giflib puts interlaced rows back in place
      EXPECT_EQ(d.colors.size(), std::size_t(1 << gif.Header().GlobalColorTable().BitsPerPixel()));
    }
  }
}

}  // namespace
}  // namespace tapestra::gif
