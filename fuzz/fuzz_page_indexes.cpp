// Arbitrary bytes played as an ANSI file with every page handed over for its page file; each
// page converted to colour indexes from its cells is checked against the same page converted
// from its composed rows. The first byte chooses a cell size (through Set).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/indexed_picture.h"
#include "platform/bitmap_font_painter.h"
#include "platform/stream.h"
#include "platform/tiny_font.h"
#include "render/engine.h"
#include "render/quiet_host.h"
#include "session/page_indexer.h"

using namespace tapestra;

namespace {

class ComparingHost : public render::QuietHost, public render::PageSink {
 public:
  bool playSave() const override { return true; }
  render::PageSink& pageSink() override { return *this; }
  void writeCanvasPageFile(render::PageCanvas& page, const std::string&) override {
    gif::IndexedPicture fast, plain;
    indexer_.index(page, fast);
    std::vector<Color> row(std::size_t(page.size().width));
    gif::indexPicture(plain, page.size().width, page.size().height,
                      [&](int y) { return page.composedRow(y, row.data()); });
    const std::size_t pixels = std::size_t(plain.width) * std::size_t(plain.height);
    if (fast.width != plain.width || fast.height != plain.height || fast.colors != plain.colors ||
        (pixels > 0 && std::memcmp(fast.indexes.get(), plain.indexes.get(), pixels) != 0))
      std::abort();
  }

 private:
  session::PageIndexer indexer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const auto painter = std::make_shared<BitmapFontPainter>(tinyFont());
  ComparingHost host;
  render::Engine engine(host, painter);
  engine.chooseFile("memory");
  engine.setPageFileBase("page");
  const unsigned w = data[0] & 7, h = data[0] >> 4;
  if (w > 0 && h > 0) engine.set(int(w), int(h));
  engine.fitViewToPageImage();
  MemoryStream in(std::vector<std::uint8_t>(data + 1, data + size));
  engine.play(in);
  return 0;
}
