// PNG pictures deflated in bands on several threads, read back by libpng.

#include "platform/png_bands.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/png_file.h"

namespace tapestra {
namespace {

// A pattern that differs from row to row and across band boundaries.
class Pattern : public PngBandSource {
 public:
  Pattern(int width, int depth, int colours) : width_(width), depth_(depth), colours_(colours) {}
  // The x / 3 term makes runs of three pixels, y * 7 shifts them from row to row and (x * y) % 5
  // breaks the repetition. With 16 colours, x = 4 and y = 1 give 1 + 7 + 4 = 12.
  int index(int x, int y) const { return (x / 3 + y * 7 + (x * y) % 5) % colours_; }
  // The pixel expected back from the file. Below 24 bits it must use the same formula as the
  // palette built in the test.
  Color colour(int x, int y) const {
    return depth_ == 24 ? rgb(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y))
                        : rgb(std::uint8_t(index(x, y) * 16), 40, 200);
  }
  // Reads only y and the members set at construction, so several threads can fill different rows
  // at once.
  void fillRow(int y, std::uint8_t* row) const noexcept override {
    for (int x = 0; x < width_; ++x) {
      if (depth_ == 24) {
        const Color c = colour(x, y);
        row[3 * x] = redOf(c);
        row[3 * x + 1] = greenOf(c);
        row[3 * x + 2] = blueOf(c);
      } else if (depth_ == 8) {
        row[x] = std::uint8_t(index(x, y));
      } else if (x % 2 == 0) {
        // An even pixel assigns the whole byte, which clears old contents before the odd one is
        // ORed into the low half. At width 301 the last pixel sets byte 150 and leaves its low
        // half 0, so the padding is the same in each run.
        row[x / 2] = std::uint8_t(index(x, y) << 4);
      } else {
        row[x / 2] = std::uint8_t(row[x / 2] | index(x, y));
      }
    }
  }

 private:
  int width_, depth_, colours_;
};

TEST(PngBands, EveryDepthAndThreadCountGivesThePixelsAndTheSameBytes) {
  for (int depth : {4, 8, 24}) {
    // Sixteen colours are as many as a 4-bit index can hold; a larger index would spill into its
    // neighbour's half of the byte.
    const int width = 301, height = 2500, colours = depth == 4 ? 16 : 200;
    Pattern pattern(width, depth, colours);
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.compression = {6, 0};
    if (depth != 24) {
      layout.bitDepth = depth;
      for (int i = 0; i < colours; ++i)
        layout.palette.push_back(rgb(std::uint8_t(i * 16), 40, 200));
    }
    MemoryStream one, four;
    writePngInBands(layout, pattern, one, 1);
    writePngInBands(layout, pattern, four, 4);
    // The thread count may change how the work is shared out, but not one byte of the file.
    EXPECT_EQ(one.data(), four.data()) << "depth " << depth;
    four.seek(0);
    const Bitmap read = readPng(four);
    ASSERT_EQ(read.width(), width);
    ASSERT_EQ(read.height(), height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(colorOnly(read.deviceRow(y)[x]), pattern.colour(x, y))
            << "depth " << depth << " at " << x << "," << y;
  }
}

TEST(PngBands, RefusesWhatPngCannotHold) {
  Pattern pattern(1, 8, 1);
  MemoryStream out;
  PngLayout empty;
  EXPECT_THROW(writePngInBands(empty, pattern, out), PngError);
  PngLayout many;
  many.width = many.height = 1;
  // One entry more than the 256 a PNG palette can hold. The size is a valid 1 x 1, so it is not
  // what gets refused.
  many.palette.assign(257, kBlack);
  EXPECT_THROW(writePngInBands(many, pattern, out), PngError);
}

}  // namespace
}  // namespace tapestra
