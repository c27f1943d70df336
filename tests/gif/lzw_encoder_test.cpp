// The LZW code stream: exact bytes, code-width growth, the clear before code 4095, the cut
// into 254-byte sub-blocks, the interlaced row order, and the fast table against LzwHashTable.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "gif/lzw_encoder.h"
#include "gif/reference/lzw_reference.h"
#include "gif_write_util.h"

namespace tapestra::gif {
namespace {

using testing::Bytes;
using testing::TracedCode;

Bytes encode(const Bytes& pixels, int width, int height, int bits, bool interlaced = false,
             bool reference = false) {
  MemoryStream out;
  const LzwPixels px{pixels.data(), width, height, std::size_t(width), interlaced};
  if (reference) {
    encodeLzwReference(out, px, bits);
  } else {
    encodeLzw(out, px, bits);
  }
  return out.data();
}

std::vector<TracedCode> trace(const Bytes& stream) {
  const auto blocks = testing::readSubBlocks(stream, 1);
  EXPECT_TRUE(blocks.terminated);
  EXPECT_EQ(blocks.end, stream.size());
  return testing::traceCodes(blocks.codes, stream[0]);
}

TEST(LzwEncoder, OnePixelGivesClearPixelEnd) {
  for (bool reference : {false, true})
    EXPECT_EQ(encode({0}, 1, 1, 1, false, reference), (Bytes{2, 2, 0x44, 0x01, 0}));
}

TEST(LzwEncoder, MinimumCodeSizeIsAtLeastTwo) {
  for (int bits = 0; bits <= 8; ++bits) {
    const Bytes out = encode({0, 0, 0}, 3, 1, bits);
    EXPECT_EQ(out[0], std::max(2, bits));
    const auto codes = trace(out);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front().code, 1 << std::max(2, bits));  // the clear code opens the stream
    EXPECT_EQ(codes.back().code, (1 << std::max(2, bits)) + 1);
  }
}

TEST(LzwEncoder, WidthGrowsAfterTheCodeThatPassedTheLargestCode) {
  // Two colours: 3-bit codes; codes 6 and 7 are assigned at 3 bits and the code emitted once
  // NextCode is 8 is the last 3-bit one. Alternating pixels never match a string early on.
  Bytes pixels;
  for (int i = 0; i < 40; ++i) pixels.push_back(std::uint8_t((i * 7 / 3) & 1));
  auto codes = trace(encode(pixels, int(pixels.size()), 1, 1));
  ASSERT_GT(codes.size(), 6u);
  // clear, then data codes 1..3 assign 6, 7, 8 after them; the 4th data code is the first wide one
  EXPECT_EQ(codes[0].width, 3);
  EXPECT_EQ(codes[1].width, 3);
  EXPECT_EQ(codes[2].width, 3);
  EXPECT_EQ(codes[3].width, 3);
  EXPECT_EQ(codes[4].width, 4);

  // 8 bits: after code 511 is assigned one more 9-bit code, then 10-bit codes. Distinct pairs
  // make every pixel a code: data code i (from 0) assigns 258 + i, so 511 follows code 253.
  Bytes ramp;
  for (int i = 0; i < 600; ++i) ramp.push_back(std::uint8_t((i * 97 + i / 256) & 0xFF));
  codes = trace(encode(ramp, int(ramp.size()), 1, 8));
  EXPECT_EQ(codes[0].width, 9);
  EXPECT_EQ(codes[1 + 254].width, 9);
  EXPECT_EQ(codes[1 + 255].width, 10);
  for (const auto& c : codes) EXPECT_LE(c.width, 12);
}

TEST(LzwEncoder, ClearReplacesCode4095) {
  const Bytes noise = testing::randomIndexes(100000, 256, 7);
  const auto codes = trace(encode(noise, 1000, 100, 8));
  std::vector<std::size_t> clears;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i].code == 256) clears.push_back(i);
  ASSERT_GE(clears.size(), 3u);
  for (std::size_t k = 1; k < clears.size(); ++k) {
    // One data code per assigned code 258..4094, plus the first after the clear.
    EXPECT_EQ(clears[k] - clears[k - 1] - 1, std::size_t(4094 - 258 + 2));
    EXPECT_EQ(codes[clears[k] - 1].width, 12);
    EXPECT_EQ(codes[clears[k]].width, 12);
    EXPECT_EQ(codes[clears[k] + 1].width, 9);
  }
}

TEST(LzwEncoder, FullSubBlocksOf254BytesThenTheTerminator) {
  // Find pictures whose code stream is exactly 254 and 508 bytes long. Without a clear the
  // stream length follows from the number of codes, so each depth reaches only some lengths.
  for (std::size_t target : {std::size_t(254), std::size_t(508)}) {
    bool found = false;
    for (int bits = 2; bits <= 8 && !found; ++bits) {
      const Bytes noise = testing::randomIndexes(3000, 1 << bits, unsigned(bits));
      for (int n = 1; n <= 3000 && !found; ++n) {
        const Bytes pixels(noise.begin(), noise.begin() + n);
        const Bytes out = encode(pixels, n, 1, bits);
        const auto blocks = testing::readSubBlocks(out, 1);
        if (blocks.codes.size() > target) break;
        if (blocks.codes.size() != target) continue;
        found = true;
        EXPECT_EQ(blocks.lengths, std::vector<int>(target / 254, 254));
        EXPECT_EQ(out.size(), 1 + target + target / 254 + 1);
        EXPECT_EQ(out, encode(pixels, n, 1, bits, false, true));
      }
    }
    EXPECT_TRUE(found) << target;
  }
  // A longer stream: every block but the last is full.
  const auto blocks =
      testing::readSubBlocks(encode(testing::randomIndexes(50000, 256, 3), 500, 100, 8), 1);
  ASSERT_GT(blocks.lengths.size(), 100u);
  for (std::size_t i = 0; i + 1 < blocks.lengths.size(); ++i) ASSERT_EQ(blocks.lengths[i], 254);
  EXPECT_GE(blocks.lengths.back(), 1);
}

TEST(LzwEncoder, InterlacedRowsAreCodedInFourPasses) {
  EXPECT_EQ(codingRowOrder(3, true), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(codingRowOrder(9, true), (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7}));
  EXPECT_EQ(codingRowOrder(1, true), (std::vector<int>{0}));
  EXPECT_EQ(codingRowOrder(2, true), (std::vector<int>{0, 1}));
  EXPECT_EQ(codingRowOrder(3, false), (std::vector<int>{0, 1, 2}));
  for (int h : {1, 2, 3, 4, 5, 8, 9, 17, 33}) {
    auto rows = codingRowOrder(h, true);
    EXPECT_EQ(std::set<int>(rows.begin(), rows.end()).size(), std::size_t(h));
    EXPECT_EQ(rows.size(), std::size_t(h));
  }
  // Coding interlaced equals coding the rows laid out in pass order; strings run across rows.
  const int w = 5, h = 9;
  const Bytes pixels = testing::randomIndexes(w * h, 3, 5);
  Bytes reordered;
  for (int y : codingRowOrder(h, true))
    reordered.insert(reordered.end(), pixels.begin() + y * w, pixels.begin() + (y + 1) * w);
  EXPECT_EQ(encode(pixels, w, h, 2, true), encode(reordered, w, h, 2, false));
  EXPECT_EQ(encode(pixels, w, h, 2, true, true), encode(reordered, w, h, 2, false));
}

TEST(LzwEncoder, RefusesPixelsAtOrAboveTheClearCode) {
  EXPECT_THROW(encode({0, 4}, 2, 1, 1), GIFException);
  EXPECT_THROW(encode({0, 16}, 2, 1, 4), GIFException);
  EXPECT_NO_THROW(encode({0, 3}, 2, 1, 1));
  EXPECT_NO_THROW(encode({0, 255}, 2, 1, 8));
}

TEST(LzwHashTable, HashProbeAndSlotLayout) {
  EXPECT_EQ(LzwHashTable::Hash(0), 0);
  EXPECT_EQ(LzwHashTable::Hash(0x12345), int((0x12345 ^ 0x1234) % 8009));
  EXPECT_EQ(LzwHashTable::NextProbe(0), 8008);
  EXPECT_EQ(LzwHashTable::NextProbe(1), 2);
  EXPECT_EQ(LzwHashTable::NextProbe(5000), 10000 - 8009);
  EXPECT_EQ(LzwHashTable::NextProbe(8008), 8007);

  LzwHashTable table;
  for (int i = 0; i < LzwHashTable::kSize; ++i) ASSERT_EQ(table.Slot(i), 0xFFFFFFFFu);
  // Two keys with the same hash: the second lands on the next probe.
  std::uint32_t a = 258, b = a + 1;
  while (LzwHashTable::Hash(b) != LzwHashTable::Hash(a)) ++b;
  const int h = LzwHashTable::Hash(a);
  table.Store(a, 300);
  table.Store(b, 0x1301);  // only the low 12 bits are kept
  EXPECT_EQ(table.Slot(h), (a << 12) | 300);
  EXPECT_EQ(table.Slot(LzwHashTable::NextProbe(h)), (b << 12) | 0x301);
  EXPECT_EQ(table.Lookup(a), 300);
  EXPECT_EQ(table.Lookup(b), 0x301);
  EXPECT_EQ(table.Lookup(a + 1 == b ? b + 1 : a + 1), -1);
  table.Clear();
  EXPECT_EQ(table.Lookup(a), -1);
}

TEST(LzwEncoder, FastTableGivesTheReferenceBytes) {
  struct Case {
    int w, h, colours, bits;
    bool interlaced;
  };
  const Case cases[] = {
      {1, 1, 1, 0, false},      {7, 3, 2, 1, false},     {64, 64, 3, 2, true},
      {640, 400, 16, 4, false}, {300, 200, 17, 5, true}, {512, 512, 256, 8, false},
      {1000, 10, 200, 8, true}, {333, 77, 64, 6, false}, {4096, 8, 128, 7, false},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " colours " << c.colours);
    // Random runs: long enough to build long strings, varied enough to fill the table.
    Bytes pixels = testing::randomIndexes(std::size_t(c.w) * c.h, c.colours, seed++);
    for (std::size_t i = 1; i < pixels.size(); ++i)
      if (pixels[i] % 3 == 0) pixels[i] = pixels[i - 1];
    EXPECT_EQ(encode(pixels, c.w, c.h, c.bits, c.interlaced),
              encode(pixels, c.w, c.h, c.bits, c.interlaced, true));
  }
  // Long runs, which the encoder takes by their run codes: runs longer than the longest one
  // known, runs that end within eight pixels of a row end (interlaced rows are coded one by
  // one) or of the picture's end, one-pixel-wide and odd-width pictures, many clears.
  const Case runCases[] = {
      {1, 500, 2, 1, false},    {1, 300, 3, 2, true},   {13, 41, 4, 2, true},
      {9, 9, 2, 1, false},      {641, 97, 16, 4, true}, {640, 400, 16, 4, false},
      {257, 300, 64, 6, false},
  };
  for (const Case& c : runCases) {
    SCOPED_TRACE(::testing::Message() << "runs " << c.w << "x" << c.h << " colours " << c.colours);
    std::mt19937 rng(seed++);
    Bytes pixels;
    while (pixels.size() < std::size_t(c.w) * c.h) {
      const std::size_t run = rng() % 4 == 0 ? 1 + rng() % 300 : 1 + rng() % 12;
      pixels.insert(pixels.end(), run, std::uint8_t(rng() % unsigned(c.colours)));
    }
    pixels.resize(std::size_t(c.w) * c.h);
    EXPECT_EQ(encode(pixels, c.w, c.h, c.bits, c.interlaced),
              encode(pixels, c.w, c.h, c.bits, c.interlaced, true));
  }
  // A single colour builds the longest strings and many clears.
  const Bytes flat(1 << 20, 0);
  EXPECT_EQ(encode(flat, 1024, 1024, 1), encode(flat, 1024, 1024, 1, false, true));
}

}  // namespace
}  // namespace tapestra::gif
