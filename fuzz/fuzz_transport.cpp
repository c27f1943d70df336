// Arbitrary bytes played as an ANSI file under a script of transport commands: the first byte
// chooses a cell size (through Set), the next eight the commands (pause, resume, step, line
// end, next page, seek to a share of the file, stop), the first given after the first byte,
// each of the others at the pause the one before ends in. For short inputs every pause must
// show the page and view of a playback of the bytes taken so far.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/bitmap_font_painter.h"
#include "platform/stream.h"
#include "platform/tiny_font.h"
#include "render/engine.h"
#include "render/quiet_host.h"
#include "render/transport.h"

using namespace tapestra;

namespace {

constexpr std::size_t kHeader = 9;

std::shared_ptr<BitmapFontPainter> painter() {
  static const auto p = std::make_shared<BitmapFontPainter>(tinyFont());
  return p;
}

void prepare(render::Engine& engine, std::uint8_t cell) {
  engine.chooseFile("memory");
  const unsigned w = cell & 7, h = cell >> 4;
  if (w > 0 && h > 0) engine.set(int(w), int(h));
  engine.fitViewToPageImage();
  engine.setSlowDown(0);
}

bool same(const Bitmap& a, const Bitmap& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (colorOnly(a.pixel(x, y)) != colorOnly(b.pixel(x, y))) return false;
  return true;
}

// The playback of the first n bytes of the art, as a file of that length.
void checkAgainstPlaybackOf(render::Engine& paused, const std::vector<std::uint8_t>& art,
                            std::uint8_t cell, std::int64_t n) {
  render::QuietHost host;
  render::Engine engine(host, painter());
  prepare(engine, cell);
  // Cut short, the bytes may end in what reads as a metadata record: all of them are played.
  engine.setPlayAllBytes(true);
  MemoryStream in(std::vector<std::uint8_t>(art.begin(), art.begin() + n));
  engine.play(in);
  const render::RenderState &a = paused.state(), &b = engine.state();
  if (a.charCount != b.charCount || a.escCount != b.escCount || a.cursorColumn != b.cursorColumn ||
      a.cursorRow != b.cursorRow || a.pageCount != b.pageCount ||
      paused.pageImageTop() != engine.pageImageTop() ||
      !same(paused.pagePicture(), engine.pagePicture()) || !same(paused.view(), engine.view()))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::vector<std::uint8_t> art(data + kHeader, data + size);
  const auto length = std::int64_t(art.size());
  const bool check = art.size() <= 2048;
  render::QuietHost host;
  render::Engine engine(host, painter());
  prepare(engine, data[0]);
  render::Transport transport;
  engine.setTransport(&transport);
  std::size_t next = 1;
  auto give = [&](std::uint8_t b) {
    switch (b % 8) {
      case 0:
        return transport.pause();
      case 1:
        return transport.resume();
      case 2:
        return transport.step();
      case 3:
        return transport.toLineEnd();
      case 4:
        return transport.toNextPage();
      case 5:
        return engine.requestStop();
      default:
        // A share of the file, up to a little past its end.
        return transport.seek(length * (b >> 3) / 30);
    }
  };
  transport.setPump([&] {
    if (check) checkAgainstPlaybackOf(engine, art, data[0], transport.position());
    if (next < kHeader) {
      give(data[next++]);
    } else {
      transport.resume();
    }
  });
  host.atFirstWait = [&] { give(data[next++]); };
  MemoryStream in(art);
  engine.play(in);
  return 0;
}
