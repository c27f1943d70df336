// Plays large inputs headless with no delay and prints input MB/s, cells/s and peak memory:
// the art corpus concatenated (when a folder is given) and a synthetic file of typical art
// structure. Usage: playback_bench [CORPUS_DIR] [--synthetic-mb N] [--font NAME] [--read-pages]
// --read-pages asks for every page picture as Play+Save does (without writing a file), so that
// the pixels of every page are really made.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/stream.h"
#include "render/engine.h"
#include "render/quiet_host.h"
#include "synthetic_art.h"

using namespace tapestra;

namespace {

// Cells the bytes draw: every byte outside escape sequences except CR and LF.
long long drawnCells(const std::vector<std::uint8_t>& bytes) {
  long long cells = 0;
  bool inside = false;
  for (std::uint8_t b : bytes) {
    if (inside) {
      inside = !((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == 13 || b == 27);
    } else if (b == 27) {
      inside = true;
    } else if (b != 13 && b != 10) {
      ++cells;
    }
  }
  return cells;
}

// A field of /proc/self/status in MB (VmRSS: resident now, VmHWM: the peak since the last
// reset); -1 where the system does not tell.
double statusMb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  double mb = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') mb = std::atof(line + n + 1) / 1024.0;
  }
  std::fclose(f);
  return mb;
}

// Starts a new peak: the peak resident size then counts from now.
void resetPeak() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// The quiet host, optionally asking for every page picture at its end.
class BenchHost : public render::QuietHost {
 public:
  bool readPages = false;
  bool playSave() const override { return readPages; }
};

bool readPages = false;

void run(const char* name, const std::vector<std::uint8_t>& bytes,
         std::shared_ptr<const GlyphPainter> painter) {
  MemoryStream in(bytes);
  resetPeak();
  const double before = statusMb("VmRSS");
  BenchHost host;
  host.readPages = readPages;
  render::Engine engine(host, painter);
  // The corpus is concatenated: the metadata record at its end must not stop the playback at
  // the first end-of-file marker, so every byte is played.
  engine.setPlayAllBytes(true);
  engine.chooseFile("memory");
  engine.fitViewToPageImage();
  const auto t0 = std::chrono::steady_clock::now();
  engine.play(in);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double mb = double(bytes.size()) / 1e6;
  std::printf("%-10s %8.2f MB  %7.3f s  %8.1f MB/s  %7.2f M cells/s  pages %d%s\n", name, mb, s,
              mb / s, double(drawnCells(bytes)) / s / 1e6, engine.state().pageCount,
              engine.lastPlaybackFailed() ? "  (ended on the failure path)" : "");
  const double peak = statusMb("VmHWM");
  if (before >= 0 && peak >= 0) {
    std::printf("%-10s memory while playing: +%.1f MB over the %.1f MB resident before\n", "",
                peak - before, before);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus;
  std::string font = defaultBitmapFontName();
  double syntheticMb = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--synthetic-mb" && i + 1 < argc) {
      syntheticMb = std::stod(argv[++i]);
    } else if (a == "--read-pages") {
      readPages = true;
    } else if (a == "--font" && i + 1 < argc) {
      font = argv[++i];
    } else {
      corpus = a;
    }
  }
  auto painter = std::make_shared<BitmapFontPainter>(loadBitmapFont(font));
  const Size probe = painter->probeSize();
  std::printf("font %s, probe %d x %d, cell %d x %d%s\n", font.c_str(), probe.width, probe.height,
              probe.width - 1, probe.height, readPages ? ", every page picture read" : "");

  if (const auto files = bench::corpusFiles(corpus); !files.empty()) {
    std::vector<std::uint8_t> all;
    for (const auto& f : files) {
      const auto b = readFileBytes(f.string(), std::size_t(64) << 20);
      all.insert(all.end(), b.begin(), b.end());
    }
    // Played several times over so that the measurement is not lost in timer noise.
    std::vector<std::uint8_t> repeated;
    for (int i = 0; i < 8; ++i) repeated.insert(repeated.end(), all.begin(), all.end());
    std::printf("corpus: %zu files, %.2f MB, played 8 times over\n", files.size(),
                all.size() / 1e6);
    run("corpus", repeated, painter);
  } else {
    std::printf("corpus: not found, skipped\n");
  }
  // The same art at a tenth of the length: the memory a playback needs must not follow it.
  run("synthetic", bench::syntheticArt(std::size_t(syntheticMb * 1e5)), painter);
  run("synthetic", bench::syntheticArt(std::size_t(syntheticMb * 1e6)), painter);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "peak memory of the process since the last playback began %.1f MB (inputs included)\n",
      usage.ru_maxrss / 1024.0);
  return 0;
}
