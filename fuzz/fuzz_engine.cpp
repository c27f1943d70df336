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

// One playback, kept alive so that its pictures are compared where they are, not copied: the
// copies of four pictures an input cost more than the playbacks.
class Playback {
 public:
  Playback(const std::uint8_t* data, std::size_t size, bool reference)
      : engine_(host_, painter(), render::EngineOptions{reference}) {
    engine_.chooseFile("memory");
    const unsigned w = data[0] & 7, h = data[0] >> 4;
    if (w > 0 && h > 0) engine_.set(int(w), int(h));
    host_.stopAtEachPage = data[1] & 1;
    engine_.fitViewToPageImage();
    MemoryStream in(std::vector<std::uint8_t>(data + 2, data + size));
    engine_.play(in);
  }
  render::Engine& engine() { return engine_; }

 private:
  static std::shared_ptr<BitmapFontPainter> painter() {
    static const auto p = std::make_shared<BitmapFontPainter>(tinyFont());
    return p;
  }
  render::QuietHost host_;
  render::Engine engine_;
};

bool same(const Bitmap& a, const Bitmap& b) {
  if (a.size() != b.size()) return false;
  const bool device = a.format() == PixelFormat::Device && b.format() == PixelFormat::Device;
  for (int y = 0; y < a.height(); ++y) {
    if (device) {  // row by row: pixel() per pixel took half the time of an input
      const Color *ra = a.deviceRow(y), *rb = b.deviceRow(y);
      for (int x = 0; x < a.width(); ++x)
        if (colorOnly(ra[x]) != colorOnly(rb[x])) return false;
      continue;
    }
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Playback fast(data, size, false);
  if (size <= 4096) {
    Playback ref(data, size, true);
    if (!same(fast.engine().view(), ref.engine().view()) ||
        !same(fast.engine().pagePicture(), ref.engine().pagePicture()))
      std::abort();
  }
  return 0;
}
