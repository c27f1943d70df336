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

using namespace tapestra;

namespace {

class Host : public render::EngineHost {
 public:
  bool stop = false;
  render::Engine* engine = nullptr;
  bool playSave() const override { return false; }
  bool stopAtNewPage() const override { return stop; }
  std::string slowDownText() const override { return "-1"; }
  std::string pageFileBase() const override { return {}; }
  void setLabelText(render::Label, const std::string&) override {}
  void refreshLabel(render::Label) override {}
  void setSaveAndPrintEnabled(bool) override {}
  void showMessage(const std::string&) override { engine->activate(); }
  void showContinueBox(const std::string&) override { engine->activate(); }
  void beep() override {}
  void refreshWindow() override {}
  void refreshPageImage() override {}
  void refreshProbe() override {}
  void refreshView() override {}
  void hideScrollBars() override {}
  void slowDown(int) override {}
  void writePageFile(const Bitmap&, const std::string&) override {}
};

struct Result {
  Bitmap view, page;
};

Result play(const std::uint8_t* data, std::size_t size, bool reference) {
  static const auto painter = std::make_shared<BitmapFontPainter>(tinyFont());
  Host host;
  render::Engine engine(host, painter, render::EngineOptions{reference});
  host.engine = &engine;
  engine.chooseFile("memory");
  const unsigned w = data[0] & 7, h = data[0] >> 4;
  if (w > 0 && h > 0) engine.set(int(w), int(h));
  host.stop = data[1] & 1;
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
