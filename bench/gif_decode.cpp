// GIF decoding throughput: our reader (LoadFromStream from memory) against giflib (DGifSlurp
// from memory) and Pillow (a python3 subprocess timing only Image.open().load()) on the same
// files. Every file is also checked: our pixels must equal giflib's.
//
// usage: gif_decode_bench PILLOW_SCRIPT WORK_DIR [MORE.gif ...]
// The synthetic files (a 640 x 400 page, a ten-page strip, 2048 x 2048 noise) are written into
// WORK_DIR by our writer; further files given are measured as they are.

#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "median_time.h"
#include "platform/stream.h"

using namespace tapestra;
using namespace tapestra::gif;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The half-second budget sets the number of runs: a 1 ms decode is timed about 500 times, a 200 ms
// one five times, since five is the least.
double timeIt(const std::function<void()>& fn) {
  return bench::medianSeconds(fn, 0.5, 5000);
}

// A page of 80 x 25 cells of 8 x 16 pixels: glyph-like strokes in 16 colours on black.
void writePage(const std::string& path, int pages) {
  const int w = 640, h = 400 * pages;
  // The fixed seed gives the same page on every run, so that times from different runs can be
  // compared.
  std::mt19937 rng(11);
  Bitmap page(w, h, PixelFormat::Device);
  std::vector<std::uint16_t> glyphs(256 * 16);
  for (auto& g : glyphs) g = std::uint16_t(rng() & 0xFF);
  for (int cy = 0; cy < h / 16; ++cy)
    for (int cx = 0; cx < 80; ++cx) {
      // Mostly glyphs 0 to 95; one draw in five is moved up by 128, to 128 to 223. The highest row
      // index is then 223 * 16 + 15 = 3583, inside the table of 4096.
      const int glyph = int(rng() % 96) + ((rng() % 5) ? 0 : 128);
      // Red and green take one of 0, 85, 170 and 255 each and blue stays at 170, which makes 16
      // inks.
      const Color ink = rgb(std::uint8_t((rng() % 4) * 85), std::uint8_t((rng() % 4) * 85), 170);
      const Color back = (rng() % 7) ? kBlack : rgb(0, 0, 170);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
          // Bit 0 of a row is its leftmost pixel. Glyph 32 is the blank: it stays background
          // whatever its random rows hold.
          const bool on = (glyphs[std::size_t(glyph * 16 + y)] >> x) & 1;
          page.deviceRow(cy * 16 + y)[cx * 8 + x] = glyph == 32 ? back : (on ? ink : back);
        }
    }
  GifImage gif;
  gif.Assign(page);
  gif.SaveToFile(path);
}

void writeNoise(const std::string& path, int side) {
  GifImage gif;
  // A full table of 256 colours makes every random byte a valid colour index.
  for (int i = 0; i < 256; ++i) gif.Header().GlobalColorTable().Add(rgb(std::uint8_t(i), 0, 7));
  auto image = std::make_unique<GifSubImage>(&gif);
  image->ImageDescriptor.Width = std::uint16_t(side);
  image->ImageDescriptor.Height = std::uint16_t(side);
  image->NewImage();
  std::mt19937 rng(5);
  for (std::size_t i = 0; i < image->DataSize(); ++i) image->Data()[i] = std::uint8_t(rng());
  gif.Add(std::move(image));
  gif.SaveToFile(path);
}

// Borrows the file's bytes, which must outlive it; pos never passes their end.
struct Reader {
  const Bytes* data;
  std::size_t pos;
};

// The read callback of giflib. Near the end it returns fewer bytes than asked: with 10 left, a
// request for 256 gives 10 and the next one 0.
int readFn(GifFileType* g, GifByteType* buf, int n) {
  auto* r = static_cast<Reader*>(g->UserData);
  const std::size_t take = std::min<std::size_t>(r->data->size() - r->pos, std::size_t(n));
  std::copy_n(r->data->data() + r->pos, take, buf);
  r->pos += take;
  return int(take);
}

// giflib's pixels of every image, or empty on failure.
std::vector<Bytes> giflibLoad(const Bytes& file) {
  // giflib keeps this address as UserData, so the reader has to live until DGifCloseFile.
  Reader reader{&file, 0};
  int err = 0;
  GifFileType* g = DGifOpen(&reader, readFn, &err);
  std::vector<Bytes> out;
  if (!g) return out;
  if (DGifSlurp(g) == GIF_OK) {
    for (int i = 0; i < g->ImageCount; ++i) {
      const SavedImage& s = g->SavedImages[i];
      // Copied out here because DGifCloseFile frees the saved images; one byte is one pixel.
      out.emplace_back(s.RasterBits,
                       s.RasterBits + std::size_t(s.ImageDesc.Width) * s.ImageDesc.Height);
    }
  }
  DGifCloseFile(g, &err);
  return out;
}

// Takes the first number the script prints as its seconds. It returns 0 when the process can't be
// started or prints no number, and main then leaves Pillow out of the comparison.
double pillowSeconds(const std::string& script, const std::string& path, int reps) {
  const std::string command =
      "/usr/bin/python3 '" + script + "' '" + path + "' " + std::to_string(reps) + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return 0;
  double seconds = 0;
  if (std::fscanf(p, "%lf", &seconds) != 1) seconds = 0;
  pclose(p);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gif_decode_bench PILLOW_SCRIPT WORK_DIR [MORE.gif ...]\n");
    return 2;
  }
  const std::string script = argv[1], dir = argv[2];
  std::vector<std::pair<std::string, std::string>> files = {
      {"page 640x400", dir + "/page.gif"},
      {"strip 640x4000", dir + "/strip.gif"},
      {"noise 2048x2048", dir + "/noise.gif"},
  };
  writePage(files[0].second, 1);
  writePage(files[1].second, 10);
  writeNoise(files[2].second, 2048);
  for (int i = 3; i < argc; ++i) files.emplace_back("text page (corpus)", argv[i]);

  std::printf("%-20s %9s %10s %10s %10s %7s\n", "file", "Mpixel", "ours", "giflib", "Pillow",
              "ratio");
  std::printf("%-20s %9s %10s %10s %10s %7s\n", "", "", "Mpx/s", "Mpx/s", "Mpx/s", "");
  bool ok = true;
  for (const auto& [name, path] : files) {
    const Bytes file = readFileBytes(path, std::size_t(1) << 30);
    GifImage gif;
    MemoryStream first(file);
    gif.LoadFromStream(first);
    const std::vector<Bytes> reference = giflibLoad(file);
    double pixels = 0;
    // The image counts must agree first, which also keeps the index into reference in range. The
    // loop stops at the first image that differs, so pixels is complete only when same is still
    // true.
    bool same = int(reference.size()) == gif.Images().Count();
    for (int i = 0; same && i < gif.Images().Count(); ++i) {
      const GifSubImage& s = *gif.Images().SubImages(i);
      pixels += double(s.DataSize());
      same = Bytes(s.Data(), s.Data() + s.DataSize()) == reference[std::size_t(i)];
    }
    if (!same) {
      std::printf("%-20s our pixels differ from giflib's\n", name.c_str());
      ok = false;
      // A file that fails the check is not timed. The remaining files are still measured, and the
      // exit code becomes 1.
      continue;
    }
    const double ours = timeIt([&] {
      MemoryStream in(file);
      GifImage g;
      g.LoadFromStream(in);
    });
    const double theirs = timeIt([&] { giflibLoad(file); });
    // Aims at half a second at giflib's pace: 2 ms per decode gives 250 repetitions, 200 ms gives
    // the least of 5. The floor of 1e-6 keeps the divisor above zero, and the call below caps the
    // count at 2000.
    const int reps = std::max(5, int(0.5 / std::max(theirs, 1e-6)));
    const double pillow = pillowSeconds(script, path, std::min(reps, 2000));
    const double mp = pixels / 1e6;
    // The higher throughput of the two peers, or giflib's alone without a Pillow time. Ours at 300
    // Mpx/s against 150 and 100 prints 2.00x.
    const double best = std::max(mp / theirs, pillow > 0 ? mp / pillow : 0.0);
    std::printf("%-20s %9.2f %10.1f %10.1f %10.1f %6.2fx\n", name.c_str(), mp, mp / ours,
                mp / theirs, pillow > 0 ? mp / pillow : 0.0, (mp / ours) / best);
  }
  std::printf("ratio: ours against the faster peer (goal at least 1.5x)\n");
  // Only differing pixels change the exit code; the goal for the ratio is printed, not enforced.
  return ok ? 0 : 1;
}
