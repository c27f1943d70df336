// Time per cell of what the engine does for every character: paint the glyph probe, then
// AND-shrink it into the cell. Prints nanoseconds per operation for the embedded font and,
// when installed, the default console font.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/tiny_font.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double nanosecondsPer(long count, F&& f) {
  const auto start = Clock::now();
  for (long i = 0; i < count; ++i) f(i);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(count);
}

void measure(const tapestra::BitmapFontPainter& p) {
  using namespace tapestra;
  const Size probe = p.probeSize();
  Bitmap b(probe.width, probe.height);
  Bitmap page(80 * (probe.width - 1), 25 * probe.height);
  const long n = 2'000'000;
  const double paint = nanosecondsPer(n, [&](long i) {
    p.paint(b, std::uint8_t(i), rgb(170, 170, 170), kBlack, FontStyle::Plain);
  });
  const double cell = nanosecondsPer(n, [&](long i) {
    const int c = int(i % 80), r = int((i / 80) % 25);
    copyRect(page,
             {c * (probe.width - 1), r * probe.height, (c + 1) * (probe.width - 1),
              (r + 1) * probe.height},
             b, {0, 0, probe.width, probe.height});
  });
  std::printf("%-45s paint %7.1f ns   cell copy %7.1f ns\n", p.cacheKey().c_str(), paint, cell);
}

}  // namespace

int main() {
  measure(tapestra::BitmapFontPainter(tapestra::tinyFont()));
  if (tapestra::findConsoleFont(tapestra::kDefaultConsoleFont)) {
    measure(tapestra::BitmapFontPainter(tapestra::loadBitmapFont(tapestra::kDefaultConsoleFont)));
  }
  return 0;
}
