// Binary screens (.BIN): character and attribute pairs and nothing else, as the text screen's
// memory holds them. ArtWorx files carry the same data after their palette and font.

#include "canvas/art_loader.h"
#include "canvas/attribute_cells.h"

namespace tapestra::canvas {

namespace {

constexpr std::uint8_t kBinaryTextData = 5;
constexpr int kDefaultBinColumns = 160;

class BinLoader : public ArtLoader {
 public:
  BinLoader(CellCanvas& canvas, const LoaderOptions& options) : cells_(canvas, options.ice) {}
  std::size_t feed(std::span<const std::uint8_t> bytes) override {
    for (const std::uint8_t b : bytes) {
      if (!pending_) {
        pending_ = b;
        continue;
      }
      cells_.put(*pending_, b);
      pending_.reset();
    }
    return bytes.size();
  }

 private:
  AttributeCells cells_;
  std::optional<std::uint8_t> pending_;  // a character waiting for its attribute
};

}  // namespace

ArtLayout readBinLayout(const LayoutSource& source) {
  ArtLayout layout;
  layout.columns = kDefaultBinColumns;
  if (const auto* r = source.record) {
    const int width = r->dataType == kBinaryTextData ? 2 * r->fileType : r->tinfo[0];
    if (width > kMaxColumns)
      throw CanvasError("The record gives the binary screen a width of " + std::to_string(width) +
                        " columns, more than " + std::to_string(kMaxColumns));
    if (width > 0) layout.columns = width;
  }
  layout.dataEnd = source.artBytes;
  return layout;
}

std::unique_ptr<ArtLoader> makeBinLoader(CellCanvas& canvas, const LoaderOptions& options) {
  return std::make_unique<BinLoader>(canvas, options);
}

}  // namespace tapestra::canvas
