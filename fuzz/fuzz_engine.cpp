// Arbitrary bytes played as an ANSI file. The first two bytes choose a cell size (through Set)
// and whether boxes stop at new pages; the fast view is checked against the straightforward
// one for short inputs.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/bitmap_font_painter.h"
#include "platform/stream.h"
#include "platform/tiny_font.h"
#include "render/engine.h"
#include "render/quiet_host.h"

using namespace tapestra;

namespace {

struct Result {
  Bitmap view, page;
};

Result play(const std::uint8_t* data, std::size_t size, bool reference) {
  static const auto painter = std::make_shared<BitmapFontPainter>(tinyFont());
  render::QuietHost host;
  render::Engine engine(host, painter, render::EngineOptions{reference});
  engine.chooseFile("memory");
  const unsigned w = data[0] & 7, h = data[0] >> 4;
  if (w > 0 && h > 0) engine.set(int(w), int(h));
  host.stopAtEachPage = data[1] & 1;
  engine.fitViewToPageImage();
  MemoryStream in(std::vector<std::uint8_t>(data + 2, data + size));
  engine.Convert(in);
  return {engine.view(), engine.pagePicture()};
}

bool same(const Bitmap& a, const Bitmap& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Result fast = play(data, size, false);
  if (size <= 4096) {
    const Result ref = play(data, size, true);
    if (!same(fast.view, ref.view) || !same(fast.page, ref.page)) std::abort();
  }
  return 0;
}
