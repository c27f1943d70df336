#pragma once
// Cells as the renderer draws them (the probe painted W x H, then shrunk or stretched into the
// cell with copyRect), kept per byte and attributes so that drawing a cell is a block copy.
// A cached cell is pixel-identical to painting afresh; the cache empties itself whenever the
// painter, the probe size or the cell size changes, and when it grows beyond its budget.

#include <bitset>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/bitmap.h"
#include "platform/glyph_painter.h"

namespace tapestra::render {

struct GlyphProbe;

class CellCache {
 public:
  // Cells larger than this many pixels are not cached (they are rare and huge).
  static constexpr long long kMaxCellPixels = 64 * 64;
  static constexpr std::size_t kBudgetBytes = std::size_t(64) << 20;

  // The cell image of `byte` in the probe's attributes, cell.width x cell.height pixels row by
  // row, or nullptr when such cells are not cached.
  const Color* cell(const GlyphProbe& probe, std::uint8_t byte, Size cell);

  // Paints the probe and copies it with scaling onto `cell` of `out`, without the cache.
  static void render(const GlyphProbe& probe, std::uint8_t byte, Bitmap& scratchProbe, Bitmap& out,
                     Rect cell);

 private:
  struct Table {
    std::vector<Color> pixels;
    std::bitset<256> ready;
  };
  void clear();

  std::shared_ptr<const GlyphPainter> painter_;  // held, so that its address stays unique
  Size probeSize_;
  Size cellSize_;
  std::unordered_map<std::uint64_t, std::unique_ptr<Table>> tables_;
  std::size_t bytes_ = 0;
  std::uint64_t lastKey_ = ~std::uint64_t(0);
  Table* last_ = nullptr;
  Bitmap scratchProbe_;
  Bitmap scratchCell_;
};

}  // namespace tapestra::render
