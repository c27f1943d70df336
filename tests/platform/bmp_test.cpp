/*
 * Compares fixture files with known colours pixel by pixel, compares written output with a fixture
 * and reads it back, and expects damaged input to be refused with a fitting message. The damaged
 * files are made in memory by patching header fields of one good file. The last test writes real
 * files in a folder of its own and removes it at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/stream.h"

namespace tapestra {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string fixture(const std::string& name) {
  return std::string(TAPESTRA_TEST_DATA) + "/bmp/" + name;
}

// Goes through pixel(), so pictures of different formats compare by the colours they show and not
// by how their rows are stored.
std::vector<Color> colours(const Bitmap& b) {
  std::vector<Color> v;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) v.push_back(b.pixel(x, y));
  return v;
}

const Color kBrown = rgb(128, 64, 32);
const std::vector<Color> kSix = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255),
                                 kWhite,         kBlack,         kBrown};

TEST(Bmp, ReadsFilesWrittenByAnotherProgram) {
  std::vector<Color> twenty;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      twenty.push_back(rgb(std::uint8_t(40 * x), std::uint8_t(60 * y), 200));
  std::vector<Color> six565 = kSix;
  // Red was cut to 15 of 31, and repeating its top bits below gives 15 * 8 + 3 = 123. The other
  // five colours use only 0 and 255, which 5-6-5 keeps.
  six565[5] = rgb(123, 60, 24);  // brown as the other program cut it to 5-6-5
  struct Case {
    std::string file;
    PixelFormat format;
    Size size;
    std::vector<Color> expected;
  } cases[] = {
      {"rgb24.bmp", PixelFormat::Bits24, {3, 2}, kSix},
      {"topdown24.bmp", PixelFormat::Bits24, {3, 2}, kSix},
      {"bitfields32.bmp", PixelFormat::Bits32, {3, 2}, kSix},
      {"bitfields16.bmp", PixelFormat::Bits16, {3, 2}, six565},
      {"palette4.bmp", PixelFormat::Bits4, {3, 2}, kSix},
      {"palette8.bmp", PixelFormat::Bits8, {5, 4}, twenty},
      {"mono1.bmp",
       PixelFormat::Bits1,
       {5, 2},
       {kBlack, kWhite, kBlack, kWhite, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bitmap b = readBmpFile(fixture(c.file));
    EXPECT_EQ(b.format(), c.format);
    EXPECT_EQ(b.size(), c.size);
    EXPECT_EQ(colours(b), c.expected);
  }
}

TEST(Bmp, WritesTheSameBytesAsAnotherProgram) {
  const Bytes theirs = readFileBytes(fixture("rgb24.bmp"), 1000);
  MemoryStream ours;
  writeBmp(readBmpFile(fixture("rgb24.bmp")), ours, 24);
  // Headers of 14 and 40 bytes come first, then two rows of 3 * 3 = 9 bytes, each padded to 12.
  // The comparison below relies on this size.
  ASSERT_EQ(ours.data().size(), 54u + 2 * 12);
  // The fixture may carry a longer header, so its pixels are found through the offset field at
  // byte 10. Only the low byte is taken, which needs an offset below 256.
  const std::size_t theirOffset = theirs[10];
  EXPECT_TRUE(std::equal(ours.data().begin() + 54, ours.data().end(),
                         theirs.begin() + std::ptrdiff_t(theirOffset)));
  // Same width, height, planes and bit count.
  EXPECT_EQ(0, std::memcmp(ours.data().data() + 18, theirs.data() + 18, 12));
}

TEST(Bmp, RoundTripsEveryWrittenFormat) {
  Bitmap source(7, 3);  // odd width: rows need padding in every format
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      source.setPixel(x, y,
                      rgb(std::uint8_t(37 * x), std::uint8_t(90 * y), std::uint8_t(x * y * 11)));
  Bitmap palettised = source;
  palettised.setFormat(PixelFormat::Bits8);
  for (int bits : {1, 4, 8, 15, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    // The 1 and 4 bit files start from the palettised copy, the others, 8 included, from the
    // source as drawn.
    const Bitmap& from = bits < 8 ? palettised : source;
    MemoryStream file;
    writeBmp(from, file, bits);
    file.seek(0);
    const Bitmap back = readBmp(file);
    Bitmap expected = from;
    // A smaller format loses colours, so the expected picture goes through the same loss, in
    // whatever format the reader chose.
    expected.setFormat(back.format());
    EXPECT_EQ(back.size(), source.size());
    EXPECT_EQ(colours(back), colours(expected));
    // 24 and 32 bits hold a colour whole, so the original must come back without any conversion.
    if (bits >= 24) {
      EXPECT_EQ(colours(back), colours(source));
    }
  }
}

// A valid 24-bit file of w x h pixels with the given header fields patched in afterwards.
Bytes bmp24(int w, int h) {
  MemoryStream s;
  Bitmap b(w, h);
  writeBmp(b, s, 24);
  return s.data();
}
// Stores the low bytes of value, lowest first, in its own copy of the data, so calls can be
// nested. Two-byte fields pass 2 to leave their neighbour alone: the bit count at 28 is followed
// directly by the compression at 30.
Bytes patched(Bytes d, std::size_t at, std::uint32_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) d[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
  return d;
}
Bytes cut(Bytes d, std::size_t size) {
  d.resize(size);
  return d;
}

TEST(Bmp, RefusesDamagedFilesWithAMessage) {
  const Bytes good = bmp24(3, 2);
  Bytes bitfields = patched(patched(good, 28, 16, 2), 30, 3);  // 16 bits, masks follow header
  // Makes room for three 4-byte masks at 54, 58 and 62, which moves the pixels to 54 + 12 = 66,
  // the offset patched in next.
  bitfields.insert(bitfields.begin() + 54, 12, 0);
  bitfields = patched(bitfields, 10, 66);
  // Several values sit just past a limit: 17 colours where 4 bits index 16, a mask of 0x10000
  // where a pixel ends at bit 15, and a height of 0x80000000, which has no positive counterpart in
  // 32 bits. 0x0505 has gaps between its bits.
  struct Case {
    std::string name;
    Bytes data;
    std::string message;  // part of the error text
  } cases[] = {
      {"empty", {}, "truncated"},
      {"file header only", cut(good, 14), "truncated"},
      {"info header cut", cut(good, 30), "truncated"},
      {"pixels cut", cut(good, good.size() - 1), "truncated"},
      {"wrong magic", patched(good, 0, 'P', 1), "not a BMP"},
      {"header size 13", patched(good, 14, 13), "header size"},
      {"header size huge", patched(good, 14, 0x7FFFFFFF), "header size"},
      {"width 0", patched(good, 18, 0), "size"},
      {"width negative", patched(good, 18, std::uint32_t(-3)), "size"},
      {"height 0", patched(good, 22, 0), "size"},
      {"height most negative", patched(good, 22, 0x80000000u), "size"},
      {"huge size", patched(patched(good, 18, 100000), 22, 100000), "too large"},
      {"wide but no data", patched(good, 18, 1 << 27), "truncated"},
      {"two planes", patched(good, 26, 2, 2), "plane"},
      {"7 bits", patched(good, 28, 7, 2), "bits per pixel"},
      {"JPEG inside", patched(good, 30, 4), "compression"},
      {"bit fields on 24 bits", patched(good, 30, 3), "bit fields"},
      {"pixel offset beyond the file", patched(good, 10, 5000), "truncated"},
      {"pixel offset inside the header", patched(good, 10, 20), "offset"},
      {"palette larger than the bit count", patched(patched(good, 28, 4, 2), 46, 17), "palette"},
      {"palette beyond the file", patched(patched(good, 28, 8, 2), 46, 256), "truncated"},
      {"mask not contiguous", patched(bitfields, 54, 0x0505), "mask"},
      {"mask wider than the pixel", patched(bitfields, 54, 0x10000), "mask"},
      {"run-length encoded", readFileBytes(fixture("rle8.bmp"), 10000), "run-length"},
  };
  for (const Case& c : cases) {
    MemoryStream in(c.data);
    try {
      readBmp(in);
      // Reached only if the damaged file was accepted, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const BmpError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // Bit fields that are merely unusual are read, not refused.
  Bytes odd = patched(patched(patched(bitfields, 54, 0x000F), 58, 0x00F0), 62, 0x0F00);
  MemoryStream in(odd);
  // The bit count is 16, but masks of four bits per channel with red lowest give a Bits32 picture.
  EXPECT_EQ(readBmp(in).format(), PixelFormat::Bits32);
}

TEST(Bmp, FileWritingIsAtomicAndChecksItsArguments) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tapestra-bmp-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "out.bmp").string();
  Bitmap small(2, 2);
  small.fill(kBrown);
  writeBmpFile(small, path, 24);
  EXPECT_EQ(colours(readBmpFile(path)), std::vector<Color>(4, kBrown));
  // A refused write leaves the old file and no temporary behind.
  EXPECT_THROW(writeBmpFile(small, path, 7), BmpError);
  EXPECT_THROW(writeBmpFile(Bitmap(), path, 24), BmpError);
  EXPECT_EQ(colours(readBmpFile(path)), std::vector<Color>(4, kBrown));
  // A default-constructed directory_iterator is the end, so this counts the entries: out.bmp
  // alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_THROW(writeBmpFile(small, (dir / "no/such/dir.bmp").string(), 24), StreamError);
  EXPECT_THROW(readBmpFile((dir / "missing.bmp").string()), BmpError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tapestra
