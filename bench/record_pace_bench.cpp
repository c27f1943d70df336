// The window's recording in real time, without the window: how close the steady clock's pacing
// keeps to the line's time, and the processor time the waiting costs. Plays synthetic art at a
// few rates through the same pacing and recorder as the Record command (the 8 x 16 font when
// installed) and prints, per rate, the nominal time of the bytes, the time taken, how late the
// end came and the processor time used.
// Usage: record_pace_bench [SECONDS]   (the length of each run at its rate, default 2)

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/stream.h"
#include "session/headless_host.h"
#include "session/paced_recording.h"
#include "session/session.h"

using namespace tapestra;
namespace fs = std::filesystem;

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::shared_ptr<const GlyphPainter> painter() {
  try {
    return std::make_shared<BitmapFontPainter>(loadBitmapFont("default8x16"));
  } catch (const std::exception&) {
    return std::make_shared<BitmapFontPainter>(loadBitmapFont("tiny"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  const fs::path dir =
      fs::temp_directory_path() / ("tapestra-record-pace-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::printf("%8s %8s %10s %10s %10s %10s\n", "baud", "bytes", "nominal s", "taken s", "late ms",
              "cpu %");
  for (int baud : {2400, 28800, 115200}) {
    const auto bytes = std::int64_t(seconds * baud / 10);
    // Rows of colour and shades, then plain characters up to the length: never cut in a sequence.
    std::string art;
    for (int row = 0;; ++row) {
      const std::string next = "\x1b[1;3" + std::to_string(row % 8) + "m" +
                               std::string(70, char(0xb0 + row % 3)) + "\r\n";
      if (std::int64_t(art.size() + next.size()) > bytes) break;
      art += next;
    }
    art.resize(std::size_t(bytes), '#');
    const std::string in = (dir / "art.ans").string();
    {
      FileStream f(in, FileStream::Mode::Create);
      f.write(art.data(), art.size());
    }
    session::HeadlessHost host;
    session::Session s(host, painter());
    s.open(in);
    session::SteadyPacingClock clock;
    session::RecordOptions options;
    options.baud = baud;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    session::recordInRealTime(s, (dir / "out.gif").string(), options, clock);
    const double taken =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    if (s.lastPlaybackFailed()) std::fprintf(stderr, "record_pace_bench: the playback failed\n");
    const double nominal = double(bytes) * 10.0 / baud;
    std::printf("%8d %8lld %10.3f %10.3f %10.1f %10.1f\n", baud, static_cast<long long>(bytes),
                nominal, taken, (taken - nominal) * 1000.0, cpu / taken * 100.0);
  }
  fs::remove_all(dir);
}
