// The time a seek takes: from the command to the pause at the target, playing without delay,
// page files or repaints, for 1 MB of art (synthetic, and the corpus's pieces one after another
// when a folder is given), with the window's starting font and with 8 x 16. The seeks: from the
// start to the end, from the end back to the middle (the file plays again from its start), and
// from the middle to the end. Usage: transport_bench [CORPUS_DIR] [--mb N] [--runs N]
// Pin it to one core to measure one core (bench/run-transport does).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/stream.h"
#include "platform/tiny_font.h"
#include "render/engine.h"
#include "render/quiet_host.h"
#include "render/transport.h"
#include "synthetic_art.h"

using namespace tapestra;

namespace {

// Seconds from seek(to) to the pause there, starting paused at `from`.
double seekSeconds(const std::vector<std::uint8_t>& bytes,
                   const std::shared_ptr<const GlyphPainter>& painter, std::int64_t from,
                   std::int64_t to) {
  using clock = std::chrono::steady_clock;
  render::QuietHost host;
  render::Engine engine(host, painter);
  render::Transport transport;
  engine.setPlayAllBytes(true);
  engine.chooseFile("memory");
  engine.fitViewToPageImage();
  engine.setSlowDown(0);
  engine.setTransport(&transport);
  int pauses = 0;
  clock::time_point t0, t1;
  transport.setPump([&] {
    if (++pauses == 1) {
      t0 = clock::now();
      transport.seek(to);
      return;
    }
    t1 = clock::now();
    if (transport.position() != to)
      std::fprintf(stderr, "transport_bench: paused at %lld, not %lld\n",
                   static_cast<long long>(transport.position()), static_cast<long long>(to));
    engine.requestStop();
  });
  host.atFirstWait = [&] { transport.seek(from); };
  MemoryStream in(bytes);
  engine.play(in);
  return std::chrono::duration<double>(t1 - t0).count();
}

void measure(const char* name, const std::vector<std::uint8_t>& bytes,
             const std::shared_ptr<const GlyphPainter>& painter, int runs) {
  const auto size = std::int64_t(bytes.size());
  struct Seek {
    const char* what;
    std::int64_t from, to;
  };
  const Seek seeks[] = {{"start -> end", 0, size},
                        {"end -> middle (again from the start)", size, size / 2},
                        {"middle -> end", size / 2, size}};
  for (const Seek& s : seeks) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(seekSeconds(bytes, painter, s.from, s.to));
    std::sort(times.begin(), times.end());
    std::printf("%-10s %6.2f MB  %-38s median %7.1f ms  (best %.1f, worst %.1f)\n", name,
                double(size) / 1e6, s.what, times[times.size() / 2] * 1e3, times.front() * 1e3,
                times.back() * 1e3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus;
  double mb = 1;
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mb" && i + 1 < argc) {
      mb = std::stod(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::stoi(argv[++i]));
    } else {
      corpus = a;
    }
  }
  const auto size = std::size_t(mb * 1e6);
  std::vector<std::uint8_t> art;
  if (const auto files = bench::corpusFiles(corpus); !files.empty()) {
    // Round and round the pieces until the size is reached.
    for (std::size_t i = 0; !files.empty() && art.size() < size; i = (i + 1) % files.size()) {
      const auto b = readFileBytes(files[i].string(), std::size_t(64) << 20);
      art.insert(art.end(), b.begin(), b.end());
    }
    art.resize(std::min(art.size(), size));
  } else {
    std::printf("corpus: not found, skipped\n");
  }
  const std::vector<std::uint8_t> synthetic = bench::syntheticArt(size);
  const std::shared_ptr<const GlyphPainter> fonts[] = {
      std::make_shared<BitmapFontPainter>(tinyFont()),
      std::make_shared<BitmapFontPainter>(loadBitmapFont(defaultBitmapFontName()))};
  for (const auto& painter : fonts) {
    const Size probe = painter->probeSize();
    std::printf("cell %d x %d, %d runs each\n", probe.width - 1, probe.height, runs);
    measure("synthetic", synthetic, painter, runs);
    if (!art.empty()) measure("corpus", art, painter, runs);
  }
  return 0;
}
