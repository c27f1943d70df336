// iCE Draw (.IDF): a 12-byte header (the signature, then x1, y1, x2, y2 of the drawn area), the
// cell data with runs, then the 8 x 16 font and the 16-colour palette at the end of the art.

#include "canvas/art_loader.h"
#include "canvas/attribute_cells.h"
#include "canvas/embedded_assets.h"

namespace tapestra::canvas {

namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kFontBytes = 256 * 16;
constexpr std::size_t kPaletteBytes = 48;

// Pairs, where the pair 0x01 0x00 starts a run: a 16-bit count, then the pair it repeats. The
// drawing ends at the last row of the area the header gives.
class IdfLoader : public ArtLoader {
 public:
  IdfLoader(CellCanvas& canvas, const ArtLayout& layout, const LoaderOptions& options)
      : cells_(canvas, options.ice), total_(layout.declaredRows * layout.columns) {}
  bool ended() const override { return cells_.cells() >= total_; }
  std::size_t feed(std::span<const std::uint8_t> bytes) override {
    std::size_t taken = 0;
    for (const std::uint8_t b : bytes) {
      if (ended()) break;
      ++taken;
      held_[std::size_t(count_++)] = b;
      if (count_ == 2 && !(held_[0] == 1 && held_[1] == 0)) {
        cells_.put(held_[0], held_[1]);
        count_ = 0;
      } else if (count_ == 6) {
        const int run = held_[2] | held_[3] << 8;
        for (int i = 0; i < run && !ended(); ++i) cells_.put(held_[4], held_[5]);
        count_ = 0;
      }
    }
    return taken;
  }
  void finish() override {
    if (count_ > 1) throw CanvasError("The iCE Draw data ends in the middle of a run");
  }

 private:
  AttributeCells cells_;
  std::int64_t total_;
  std::array<std::uint8_t, 6> held_{};
  int count_ = 0;
};

}  // namespace

ArtLayout readIdfLayout(const LayoutSource& source) {
  const std::int64_t minimum = std::int64_t(kHeaderBytes + kFontBytes + kPaletteBytes);
  if (source.artBytes < minimum || source.head.size() < kHeaderBytes ||
      source.tail.size() < kFontBytes + kPaletteBytes)
    throw CanvasError("The iCE Draw file is cut short: its header, font and palette need " +
                      std::to_string(minimum) + " bytes, it has " +
                      std::to_string(source.artBytes));
  const auto& h = source.head;
  const int x1 = h[4] | h[5] << 8, x2 = h[8] | h[9] << 8, y2 = h[10] | h[11] << 8;
  const int width = x2 + 1;
  if (x1 > x2 || width > kMaxColumns)
    throw CanvasError("The iCE Draw header gives columns " + std::to_string(x1) + " to " +
                      std::to_string(x2) + "; 1 to " + std::to_string(kMaxColumns) +
                      " columns can be drawn");
  ArtLayout layout;
  layout.columns = width;
  layout.ownColumns = true;
  layout.declaredRows = std::int64_t(y2) + 1;
  const auto tail = source.tail.last(kFontBytes + kPaletteBytes);
  layout.font = embeddedFont(tail.first(kFontBytes), 16, 256, "the iCE Draw file");
  layout.palette = dacPalette(tail.last(kPaletteBytes));
  layout.ice = true;
  layout.dataStart = std::int64_t(kHeaderBytes);
  layout.dataEnd = source.artBytes - std::int64_t(kFontBytes + kPaletteBytes);
  return layout;
}

std::unique_ptr<ArtLoader> makeIdfLoader(CellCanvas& canvas, const ArtLayout& layout,
                                         const LoaderOptions& options) {
  return std::make_unique<IdfLoader>(canvas, layout, options);
}

}  // namespace tapestra::canvas
