/*
 * Writes pictures as PNG and has other readers judge the files: libpng's simplified reader and,
 * where it is installed, Pillow must give back the picture's pixels, while a small chunk parser
 * looks at depth, colour type and palette. pngOf() encodes into memory, and expectSamePixels()
 * runs the decoders and compares. Further tests cover errors while writing, a page played by the
 * command line program, and readPng() on good and damaged input.
 */
#include "platform/png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/stream.h"

namespace tapestra {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes pngOf(const Bitmap& picture) {
  MemoryStream out;
  writePng(picture, out);
  return out.data();
}

std::vector<Color> colours(const Bitmap& b) {
  std::vector<Color> v;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) v.push_back(b.pixel(x, y));
  return v;
}

std::vector<Color> fromRgb(const Bytes& rgbBytes) {
  std::vector<Color> v;
  for (std::size_t i = 0; i + 2 < rgbBytes.size(); i += 3)
    v.push_back(rgb(rgbBytes[i], rgbBytes[i + 1], rgbBytes[i + 2]));
  return v;
}

// The file as libpng's reader sees it, expanded to RGB.
struct Decoded {
  int width = 0, height = 0;
  std::vector<Color> pixels;
};

Decoded decodeWithLibpng(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
  // Begin fills image with the file's size and format, so RGB is asked for only afterwards, and
  // before PNG_IMAGE_SIZE, which depends on it. The row stride 0 below means rows without padding.
  image.format = PNG_FORMAT_RGB;
  Bytes rgbBytes(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgbBytes.data(), 0, nullptr)) << image.message;
  png_image_free(&image);
  return {int(image.width), int(image.height), fromRgb(rgbBytes)};
}

// The chunks of a PNG file in order, by type, with their data.
struct Chunk {
  std::string type;
  Bytes data;
};

std::uint32_t bigEndian(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::vector<Chunk> chunks(const Bytes& file) {
  std::vector<Chunk> out;
  // The chunks follow the 8-byte signature. Each takes 12 bytes besides its data: length, type and
  // CRC of 4 bytes each. With 13 bytes of data, IHDR ends at 8 + 12 + 13 = 33. The CRC is not
  // checked here.
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = bigEndian(&file[at]);
    // A length that runs past the end stops the walk and keeps the chunks found so far.
    if (at + 12 + length > file.size()) break;
    out.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                   Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return out;
}

struct Header {
  int depth;
  int colourType;
};

Header headerOf(const Bytes& file) {
  const auto c = chunks(file);
  // No usable IHDR gives colour type -1, which matches no expected value. Otherwise bytes 8 and 9
  // are depth and colour type, after two 4-byte sides.
  if (c.empty() || c[0].type != "IHDR" || c[0].data.size() != 13) return {0, -1};
  return {c[0].data[8], c[0].data[9]};
}

std::vector<Color> paletteOf(const Bytes& file) {
  std::vector<Color> out;
  for (const Chunk& c : chunks(file))
    if (c.type == "PLTE") out = fromRgb(c.data);
  return out;
}

// A folder for one test, cleared before use and deleted with the object. Its name holds the
// process id and the test's name, so it can only be made while a test is running. Pass it by
// reference: a copy would delete the folder when it goes out of scope.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("tapestra_png_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

Bytes readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void writeAll(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool havePillow() {
  return std::system("/usr/bin/python3 -c 'import PIL' > /dev/null 2>&1") == 0;
}

// Pillow's reading of the file: the size and the RGB pixels.
Decoded decodeWithPillow(const TempDir& dir, const Bytes& file) {
  const std::string in = dir / "pillow.png", out = dir / "pillow.rgb";
  writeAll(in, file);
  // The script prints width and height in decimal, each followed by a space, then the raw RGB
  // bytes.
  const std::string cmd =
      "/usr/bin/python3 -c 'import sys; from PIL import Image; "
      "im = Image.open(sys.argv[1]); im.load(); rgb = im.convert(\"RGB\"); "
      "sys.stdout.buffer.write(b\"%d %d \" % rgb.size + rgb.tobytes())' " +
      in + " > " + out;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  Bytes bytes = readAll(out);
  Decoded d;
  std::size_t at = 0;
  // Only the first two spaces are separators; a pixel byte may have the same value.
  for (int* side : {&d.width, &d.height}) {
    while (at < bytes.size() && bytes[at] != ' ') *side = *side * 10 + (bytes[at++] - '0');
    ++at;
  }
  // After a failed run the output can be empty while at has moved on to 2, hence the clamp to the
  // size.
  d.pixels =
      fromRgb(Bytes(bytes.begin() + std::ptrdiff_t(std::min(at, bytes.size())), bytes.end()));
  return d;
}

// Both decoders give back exactly the picture's pixels.
void expectSamePixels(const Bitmap& picture, const Bytes& file, const TempDir& dir) {
  const Decoded byLibpng = decodeWithLibpng(file);
  EXPECT_EQ(byLibpng.width, picture.width());
  EXPECT_EQ(byLibpng.height, picture.height());
  EXPECT_EQ(byLibpng.pixels, colours(picture)) << "libpng";
  if (!havePillow()) {
    std::printf("python3-pil is not installed: the PNG is not checked with Pillow\n");
    return;
  }
  const Decoded byPillow = decodeWithPillow(dir, file);
  EXPECT_EQ(byPillow.width, picture.width());
  EXPECT_EQ(byPillow.height, picture.height());
  EXPECT_EQ(byPillow.pixels, colours(picture)) << "Pillow";
}

Color distinctColour(int i) {
  // Green holds the low eight bits of i and blue the rest, with 0x40 set on top, so colours differ
  // for i below 64 * 256 = 16384. 1 and 257 agree in red and green, 7 and 1, but have blue 0x40
  // and 0x41.
  return rgb(std::uint8_t(i * 7), std::uint8_t(i), std::uint8_t(i >> 8 | 0x40));
}

// `count` colours over an odd width, each pixel the next colour round.
Bitmap withColours(int count, int width) {
  // Rounds the rows up and adds one, so every colour appears, in order of its number: 17 colours
  // at width 7 give 3 + 1 = 4 rows. Both arguments must be at least 1.
  const int height = (count + width - 1) / width + 1;
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.setPixel(x, y, distinctColour((y * width + x) % count));
  return b;
}

TEST(Png, DeviceColoursChooseTheSmallestDepth) {
  TempDir dir;
  // The counts lie on both sides of each step: 2, 4, 16 and 256 colours are the most that 1, 2, 4
  // and 8 bits can index, and 257 needs RGB.
  struct Case {
    int colours, width, depth, colourType;
  } cases[] = {
      {1, 5, 1, PNG_COLOR_TYPE_PALETTE},  {2, 9, 1, PNG_COLOR_TYPE_PALETTE},
      {3, 1, 2, PNG_COLOR_TYPE_PALETTE},  {4, 3, 2, PNG_COLOR_TYPE_PALETTE},
      {5, 7, 4, PNG_COLOR_TYPE_PALETTE},  {16, 7, 4, PNG_COLOR_TYPE_PALETTE},
      {17, 7, 8, PNG_COLOR_TYPE_PALETTE}, {256, 33, 8, PNG_COLOR_TYPE_PALETTE},
      {257, 33, 8, PNG_COLOR_TYPE_RGB},   {5000, 101, 8, PNG_COLOR_TYPE_RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, width " + std::to_string(c.width));
    const Bitmap picture = withColours(c.colours, c.width);
    const Bytes file = pngOf(picture);
    EXPECT_EQ(headerOf(file).depth, c.depth);
    EXPECT_EQ(headerOf(file).colourType, c.colourType);
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
      std::vector<Color> expected;
      for (int i = 0; i < c.colours; ++i) expected.push_back(distinctColour(i));
      EXPECT_EQ(paletteOf(file), expected);
    }
    expectSamePixels(picture, file, dir);
  }
}

TEST(Png, PaletteFollowsTheFirstAppearanceOfEachColour) {
  TempDir dir;
  const Color kBrown = rgb(128, 64, 32);
  Bitmap tiny(3, 2);
  const Color pixels[] = {kBrown, kWhite, kBrown, rgb(0, 0, 255), kBlack, kWhite};
  for (int i = 0; i < 6; ++i) tiny.setPixel(i % 3, i / 3, pixels[i]);
  // The top byte of a device colour is not part of it.
  tiny.deviceRow(1)[0] |= 0xAB000000u;
  const Bytes file = pngOf(tiny);
  // The pixel changed above is the blue one at the start of row 1; it must still give the plain
  // blue entry.
  EXPECT_EQ(paletteOf(file), (std::vector<Color>{kBrown, kWhite, rgb(0, 0, 255), kBlack}));
  EXPECT_EQ(headerOf(file).depth, 2);
  expectSamePixels(tiny, file, dir);
  EXPECT_EQ(pngOf(tiny), file) << "the same picture gives the same bytes";
  std::vector<std::string> types;
  for (const Chunk& c : chunks(file)) types.push_back(c.type);
  // The list is exact: an extra chunk, or picture data split over several IDAT chunks, would fail
  // here.
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
}

TEST(Png, PalettisedAndDirectFormatsKeepTheirColours) {
  TempDir dir;
  std::vector<Color> full(256, rgb(9, 9, 9));
  full[255] = rgb(1, 250, 3);
  // For palettised input the depth follows the entries and the highest index used, not the number
  // of different colours: the full palette has only two, yet stays at 8 bits. Index 9 with two
  // entries makes ten, so 4 bits. Direct formats count the colours that occur.
  struct Case {
    std::string name;
    PixelFormat format;
    std::vector<Color> palette;
    // Palette indexes, or colours of a direct format, repeated over the pixels.
    std::vector<unsigned> values;
    int depth;
  } cases[] = {
      {"Bits1", PixelFormat::Bits1, {kBlack, kWhite}, {0, 1, 1}, 1},
      // Indexes without an entry read as black, so the palette grows to hold them.
      {"Bits4 short palette", PixelFormat::Bits4, {rgb(1, 2, 3), rgb(4, 5, 6)}, {0, 1, 3}, 2},
      {"Bits8 short palette", PixelFormat::Bits8, {rgb(200, 0, 0), rgb(0, 200, 0)}, {0, 1, 9}, 4},
      // Entries beyond what the format can index are not part of the picture.
      {"Bits4 long palette", PixelFormat::Bits4, std::vector<Color>(20, kWhite), {0, 15}, 4},
      {"Bits8 full palette", PixelFormat::Bits8, full, {0, 255, 7}, 8},
      {"Bits24", PixelFormat::Bits24, {}, {kWhite, rgb(255, 0, 0), rgb(1, 2, 3)}, 2},
      {"Bits16", PixelFormat::Bits16, {}, {kWhite, rgb(255, 0, 0)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(11, 3, c.format);
    b.palette() = c.palette;
    for (int i = 0; i < b.width() * b.height(); ++i) {
      const unsigned v = c.values[std::size_t(i) % c.values.size()];
      if (isPalettised(c.format)) {
        b.setIndex(i % b.width(), i / b.width(), v);
      } else {
        b.setPixel(i % b.width(), i / b.width(), v);
      }
    }
    const Bytes file = pngOf(b);
    EXPECT_EQ(headerOf(file).depth, c.depth);
    EXPECT_EQ(headerOf(file).colourType, PNG_COLOR_TYPE_PALETTE);
    expectSamePixels(b, file, dir);
  }
}

TEST(Png, ErrorsAreReportedAndNothingIsLeftBehind) {
  TempDir dir;
  for (Size size : {Size{0, 5}, Size{5, 0}, Size{0, 0}}) {
    MemoryStream out;
    try {
      writePng(Bitmap(size.width, size.height), out);
      ADD_FAILURE() << "an empty picture was written";
    } catch (const PngError& e) {
      EXPECT_STREQ(e.what(), "Cannot write an empty picture as PNG");
    }
  }

  const std::string target = dir / "missing/page.png";
  try {
    writePngFile(withColours(3, 3), target);
    ADD_FAILURE() << "written into a folder that does not exist";
  } catch (const StreamError& e) {
    EXPECT_NE(std::string(e.what()).find(dir / "missing"), std::string::npos) << e.what();
  }

  // A stream that fails part way: its error comes out of the encoder unchanged.
  class FailingStream : public MemoryStream {
   public:
    void write(const void* buffer, std::size_t count) override {
      // Leaves room for the signature and IHDR, 33 bytes, but not for another chunk, which takes
      // at least 12.
      if (size() + std::int64_t(count) > 40) throw StreamError("disk full");
      MemoryStream::write(buffer, count);
    }
  };
  FailingStream failing;
  EXPECT_THROW(
      {
        try {
          writePng(withColours(257, 33), failing);
        } catch (const StreamError& e) {
          // The text is checked here and the error thrown on, so the outer check sees that its
          // type is still StreamError.
          EXPECT_STREQ(e.what(), "disk full");
          throw;
        }
      },
      StreamError);

  // A failed write keeps the file that was there.
  const std::string existing = dir / "page.png";
  writeAll(existing, Bytes{1, 2, 3});
  EXPECT_THROW(writePngFile(Bitmap(0, 0), existing), PngError);
  EXPECT_EQ(readAll(existing), (Bytes{1, 2, 3}));
  writePngFile(withColours(3, 3), existing);
  // Stream and file output are the same bytes, and an existing file is replaced whole.
  EXPECT_EQ(readAll(existing), pngOf(withColours(3, 3)));
}

// A page as the player leaves it: the program plays one of our fixtures and saves the page as
// BMP and as GIF; the PNG of the same picture holds the same pixels in fewer bytes.
TEST(Png, PlayedPageIsSmallerThanItsGif) {
  TempDir dir;
  const std::string bmp = dir / "page.bmp", gif = dir / "page.gif";
  const std::string cmd = std::string(TAPESTRA_CLI) + " play " + TAPESTRA_TEST_DATA +
                          "/ansi/two_pages.ans --bmp " + bmp + " --save " + gif +
                          " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Bitmap page = readBmpFile(bmp);
  // In the Device format the palette is built from the colours that occur, whatever format the BMP
  // had.
  page.setFormat(PixelFormat::Device);
  const Bytes file = pngOf(page);
  EXPECT_EQ(headerOf(file).colourType, PNG_COLOR_TYPE_PALETTE);
  expectSamePixels(page, file, dir);
  const auto gifBytes = fs::file_size(gif);
  EXPECT_LT(file.size(), gifBytes);
  std::printf("page %d x %d: PNG %zu bytes, GIF %ju bytes\n", page.width(), page.height(),
              file.size(), std::uintmax_t(gifBytes));
}

// The reader gives back what the writer wrote, whatever depth the writer chose; what is no
// complete PNG, or a picture too large, fails with PngError and allocates nothing big.
TEST(Png, ReadsBackWhatWasWrittenAndRefusesTheRest) {
  Bitmap many(300, 2);  // more than 256 colours: an RGB file
  // Row 0 alone has 300 colours: red comes round again after 256, but x / 2 has changed by then,
  // as in (0, 0, 7) and (0, 128, 7).
  for (int x = 0; x < 300; ++x) {
    many.setPixel(x, 0, rgb(std::uint8_t(x), std::uint8_t(x / 2), 7));
    many.setPixel(x, 1, rgb(1, std::uint8_t(x), std::uint8_t(255 - x % 256)));
  }
  for (const Bitmap& picture : {withColours(2, 5), withColours(16, 3), many}) {
    MemoryStream in(pngOf(picture));
    const Bitmap back = readPng(in);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(colours(back), colours(picture));
  }
  const Bytes good = pngOf(withColours(16, 3));
  // Takes off the 12-byte IEND chunk and the last 8 bytes of the chunk before it.
  const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() - 20));
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x55;
  for (const Bytes& bad : {Bytes{}, Bytes{1, 2, 3}, cut, flipped}) {
    MemoryStream in(bad);
    EXPECT_THROW(readPng(in), PngError);
  }
  MemoryStream in(good);
  // The file that was good above holds 3 x 7 = 21 pixels, too large for a limit of 10.
  EXPECT_THROW(readPng(in, 10), PngError);
}

}  // namespace
}  // namespace tapestra
