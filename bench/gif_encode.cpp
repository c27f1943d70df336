// GIF encoding throughput: our writer against giflib (EGifPutLine) and Pillow (a python3
// subprocess timing only the save) on the same indexed pixels; every output of ours is checked
// byte for byte against the reference LzwHashTable encoder. Also times the conversion of a Device
// page picture into a GifImage.

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/lzw_encoder.h"
#include "gif/reference/lzw_reference.h"
#include "median_time.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

using namespace tapestra;
using namespace tapestra::gif;

namespace {

using Bytes = std::vector<std::uint8_t>;

// An output that keeps its memory between repetitions, so that the timings measure the
// encoders and not the allocator (giflib and ours write into the same kind of sink).
class Sink : public Stream {
 public:
  std::size_t read(void*, std::size_t) override { return 0; }
  void write(const void* buffer, std::size_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    // Clearing the vector keeps its capacity, so once the warm-up call has grown it, later runs of
    // the same output need no new memory.
    bytes.insert(bytes.end(), p, p + count);
  }
  std::int64_t position() const override { return std::int64_t(bytes.size()); }
  // Does nothing: write appends at the end whatever position was asked for, so the sink suits only
  // an encoder that writes straight through.
  void seek(std::int64_t) override {}
  std::int64_t size() const override { return std::int64_t(bytes.size()); }
  Bytes bytes;
};

// The pixels are colour indices, row after row without padding, width * height of them and each
// below colours.
struct Picture {
  std::string name;
  int width, height, colours;
  Bytes pixels;
};

// For indices below 256 the colours are all distinct, because multiplying by the odd 37 modulo 256
// never gives the same red twice; index 7 gives 259, stored as 3. Both encoders take their tables
// from here.
Color paletteColor(int i) {
  return rgb(std::uint8_t(i * 37), std::uint8_t(i >> 8), 200);
}

double timeIt(const std::function<void()>& fn) {
  return bench::medianSeconds(fn, 0.4, 2000);
}

// 8 x 16 glyphs drawn from a fixed random set of bit patterns.
std::vector<std::array<std::uint8_t, 16>> glyphSet(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::vector<std::array<std::uint8_t, 16>> glyphs(static_cast<std::size_t>(count));
  // Rows 0, 1, 14 and 15 stay empty, as the space between text lines; the 12 rows between are
  // random.
  for (auto& g : glyphs)
    for (int r = 0; r < 16; ++r) g[std::size_t(r)] = std::uint8_t(r < 2 || r > 13 ? 0 : rng());
  return glyphs;
}

// cx and cy count cells, not pixels: in a picture 640 wide, cell (1, 1) starts at index 16 * 640 +
// 8 = 10248. The highest bit of a row is its leftmost pixel. The caller keeps the cell inside the
// picture.
void drawCell(Bytes& px, int width, int cx, int cy, const std::array<std::uint8_t, 16>& glyph,
              int fg, int bg) {
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c)
      px[std::size_t(cy * 16 + r) * width + cx * 8 + c] =
          std::uint8_t((glyph[std::size_t(r)] >> (7 - c)) & 1 ? fg : bg);
}

Picture glyphPage() {
  Picture p{"640x400 random glyphs, 16 colours", 640, 400, 16, Bytes(640 * 400)};
  std::mt19937 rng(1);
  const auto glyphs = glyphSet(2, 256);
  for (int cy = 0; cy < 25; ++cy)
    for (int cx = 0; cx < 80; ++cx)
      drawCell(p.pixels, 640, cx, cy, glyphs[rng() % 256], int(rng() % 16), int(rng() % 16));
  return p;
}

// A text page as art usually looks: mostly light grey on black, words and blanks, a few
// coloured lines and block-shaded bars.
void textPage(Bytes& px, int width, int page) {
  // The page number is part of the seed, so the pages of a strip differ, while the fixed seed of
  // the letters gives all of them the same glyphs.
  std::mt19937 rng(unsigned(100 + page));
  const auto letters = glyphSet(3, 96);
  std::array<std::uint8_t, 16> block;
  block.fill(0xFF);
  std::array<std::uint8_t, 16> shade;
  // Alternating 0x55 and 0xAA sets every other pixel, shifted by one from row to row: a
  // checkerboard.
  for (int r = 0; r < 16; ++r) shade[std::size_t(r)] = r % 2 ? 0xAA : 0x55;
  for (int cy = 0; cy < 25; ++cy) {
    // Rows 0, 5, 10, 15 and 20 get a bright colour from 9 to 15, the others colour 7. The text
    // then fills the first len columns, 0 to 79 of them.
    const int fg = cy % 5 == 0 ? int(9 + rng() % 7) : 7;
    const int len = int(rng() % 80);
    for (int cx = 0; cx < 80; ++cx) {
      // Inside the text about one cell in six becomes a blank; past len it is always 0. This is
      // drawn before the test for a bar, so cells under a bar use up random numbers too.
      const std::uint8_t ch = cx < len && rng() % 6 ? std::uint8_t(rng() % 96) : 0;
      // Bars lie in rows 3, 11 and 19, columns 11 to 49, with every third column shaded. Their
      // colour changes every ten columns: column 11 gets 2 and column 49 gets 5.
      if (cy % 8 == 3 && cx > 10 && cx < 50) {
        drawCell(px, width, cx, page * 25 + cy, cx % 3 ? block : shade, int(1 + cx / 10), 0);
      } else if (ch == 0) {
        // With both colours 0 the cell comes out black whatever the glyph's bits are.
        drawCell(px, width, cx, page * 25 + cy, letters[0], 0, 0);
      } else {
        drawCell(px, width, cx, page * 25 + cy, letters[ch], fg, 0);
      }
    }
  }
}

Picture textPicture(int pages) {
  Picture p{pages == 1 ? "640x400 text page" : "640x4000 ten-page strip", 640, 400 * pages, 16,
            Bytes(std::size_t(640) * 400 * pages)};
  for (int i = 0; i < pages; ++i) textPage(p.pixels, 640, i);
  return p;
}

Picture noise() {
  Picture p{"2048x2048 noise, 256 colours", 2048, 2048, 256, Bytes(2048 * 2048)};
  std::mt19937 rng(9);
  for (auto& v : p.pixels) v = std::uint8_t(rng());
  return p;
}

// The caller owns the result; main puts it into a unique_ptr. The GifImage is made first because
// the sub-image is constructed with a pointer to it.
GifImage* makeGif(const Picture& p) {
  auto* gif = new GifImage;
  auto image = std::make_unique<GifSubImage>(gif);
  image->ImageDescriptor.Width = std::uint16_t(p.width);
  image->ImageDescriptor.Height = std::uint16_t(p.height);
  image->NewImage();
  std::copy(p.pixels.begin(), p.pixels.end(), image->Data());
  // The colours go into the local table and the global one gets none; main counts on this layout
  // when it cuts the image data out of the file.
  for (int i = 0; i < p.colours; ++i) image->LocalColorTable().Add(paletteColor(i));
  gif->Add(std::move(image));
  return gif;
}

void giflibEncode(const Picture& p, Bytes& out) {
  out.clear();
  int err = 0;
  GifFileType* g = EGifOpen(
      &out,
      [](GifFileType* f, const GifByteType* b, int n) {
        auto* o = static_cast<Bytes*>(f->UserData);
        o->insert(o->end(), b, b + n);
        return n;
      },
      &err);
  // The smallest depth that holds the colours: 4 for 16, 8 for 256. GifMakeMapObject accepts only
  // powers of two as a count.
  int bits = 1;
  while ((1 << bits) < p.colours) ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  for (int i = 0; i < p.colours; ++i) {
    const Color c = paletteColor(i);
    map->Colors[i] = GifColorType{redOf(c), greenOf(c), blueOf(c)};
  }
  EGifPutScreenDesc(g, p.width, p.height, bits, 0, nullptr);
  EGifPutImageDesc(g, 0, 0, p.width, p.height, false, map);
  // The cast is needed because EGifPutLine takes a pointer to non-const pixels.
  for (int y = 0; y < p.height; ++y)
    EGifPutLine(g, const_cast<GifPixelType*>(p.pixels.data() + std::size_t(y) * p.width), p.width);
  EGifCloseFile(g, &err);
  // giflib works with its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
}

std::string python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Median seconds of one Pillow save, or a negative value when Pillow cannot be run.
double pillowSeconds(const Picture& p, const std::string& script) {
  // The process id keeps benchmarks running side by side from sharing a file.
  const std::string raw = "/tmp/tapestra-bench-" + std::to_string(getpid()) + ".raw";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the script opens it.
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
  // The ten-page strip (2.56 million pixels) and the noise get 15 saves, the single pages of
  // 256000 pixels get 60.
  const int reps = p.pixels.size() > 1000000 ? 15 : 60;
  const std::string cmd = python() + " " + script + " " + raw + " " + std::to_string(p.width) +
                          " " + std::to_string(p.height) + " " + std::to_string(p.colours) + " " +
                          std::to_string(reps) + " 2>/dev/null";
  double seconds = -1;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    if (std::fscanf(f, "%lf", &seconds) != 1) seconds = -1;
    pclose(f);
  }
  // pclose has waited for the script to end, so nothing reads the file any more.
  std::remove(raw.c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script = argc > 1 ? argv[1] : "bench/gif_encode_pillow.py";
  // The order matters: the conversion timings below take the glyph page as pictures[0] and the
  // text page as pictures[1].
  const std::vector<Picture> pictures = {glyphPage(), textPicture(1), textPicture(10), noise()};
  bool allIdentical = true;
  std::printf("%-36s %10s %10s %10s %10s %8s %8s %s\n", "image", "ours", "reference", "giflib",
              "Pillow", "x giflib", "x Pillow", "bytes");
  std::printf("%-36s %10s %10s %10s %10s\n", "", "Mpx/s", "Mpx/s", "Mpx/s", "Mpx/s");
  for (const Picture& p : pictures) {
    std::unique_ptr<GifImage> gif(makeGif(p));
    const double mpx = double(p.pixels.size()) / 1e6;
    Sink sink;
    const double tOurs = timeIt([&] {
      sink.bytes.clear();
      gif->SaveToStream(sink);
    });
    // Each run clears the sink first, so it now holds exactly one file, that of the last run.
    const Bytes ours = sink.bytes;
    // The same file with the reference encoder for the image data.
    Bytes reference;
    const double tRef = timeIt([&] {
      MemoryStream out;
      const GifSubImage& image = *gif->Images().SubImages(0);
      encodeLzwReference(out,
                         LzwPixels{image.Data(), p.width, p.height, std::size_t(p.width), false},
                         image.ColorResolution());
      reference = out.data();
    });
    // Three bytes per entry: 4 bits give 3 << 4 = 48 bytes, 8 bits give 768.
    const std::size_t tableBytes = 3u
                                   << gif->Images().SubImages(0)->LocalColorTable().BitsPerPixel();
    // Cuts out the image data: 13 bytes of header and screen descriptor, 10 of image descriptor
    // and the local table come before it, the trailer byte after it. With 16 colours it starts at
    // offset 71. A global table or an extension block in the file would shift this.
    const Bytes oursData(ours.begin() + std::ptrdiff_t(13 + 10 + tableBytes), ours.end() - 1);
    const bool identical = oursData == reference;
    allIdentical = allIdentical && identical;
    Bytes viaGiflib;
    const double tGiflib = timeIt([&] { giflibEncode(p, viaGiflib); });
    const double tPillow = pillowSeconds(p, script);
    // These are seconds, so the smaller is the faster peer; without Pillow it is giflib.
    const double best = tPillow > 0 ? std::min(tGiflib, tPillow) : tGiflib;
    // The ratios divide the peer's time by ours, so a value above 1 means ours is faster.
    std::printf("%-36s %10.1f %10.1f %10.1f %10s %8.2f %8s %zu%s\n", p.name.c_str(), mpx / tOurs,
                mpx / tRef, mpx / tGiflib,
                tPillow > 0 ? std::to_string(int(mpx / tPillow)).c_str() : "n/a", tGiflib / tOurs,
                tPillow > 0 ? std::to_string(tPillow / tOurs).substr(0, 5).c_str() : "n/a",
                ours.size(), identical ? "" : "  BYTES DIFFER FROM REFERENCE");
    std::printf("%-36s %s %.2fx the faster peer\n", "", best == tGiflib ? "giflib" : "Pillow",
                best / tOurs);
  }

  // Conversion of a Device page picture (16 colours in 8 x 16 cells) into a GifImage.
  Bitmap page(640, 400, PixelFormat::Device);
  const Picture& glyphs = pictures[0];
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      page.deviceRow(y)[x] = paletteColor(glyphs.pixels[std::size_t(y) * 640 + x]);
  Picture text = pictures[1];
  Bitmap textBmp(640, 400, PixelFormat::Device);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      textBmp.deviceRow(y)[x] = paletteColor(text.pixels[std::size_t(y) * 640 + x]);
  // The list holds pointers, so the bitmaps are not copied.
  for (const auto& [name, bmp] :
       {std::pair<const char*, const Bitmap*>{"glyph page", &page}, {"text page", &textBmp}}) {
    const double t = timeIt([&] {
      GifImage gif;
      gif.Assign(*bmp);
    });
    // 640 * 400 pixels are 0.256 Mpx: a time of 1 ms prints as 1000 us and 256 Mpx/s.
    std::printf("conversion of a 640x400 Device %s: %.1f us (%.0f Mpx/s)\n", name, t * 1e6,
                0.256 / t);
  }
  std::printf("output identical to the reference encoder: %s\n", allIdentical ? "yes" : "NO");
  return allIdentical ? 0 : 1;
}
