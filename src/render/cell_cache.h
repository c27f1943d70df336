#pragma once
// Cells as the renderer draws them (the probe painted W x H, then shrunk or stretched into the
// cell with copyRect), kept per byte and attributes so that drawing a cell is a block copy.
// A cached cell is pixel-identical to painting afresh; the cache empties itself whenever the
// painter, the probe size or the cell size changes, and when it grows beyond its budget.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/bitmap.h"
#include "platform/glyph_painter.h"
#include "render/glyph_probe.h"

namespace tapestra::render {

class CellCache {
 public:
  // A cache that is not enabled caches nothing: every cell is painted afresh (the reference
  // the cached cells are compared with).
  explicit CellCache(bool enabled = true) : enabled_(enabled) {}
  // Called before the cached images go away, while the pointers handed out are still valid.
  void setBeforeClear(std::function<void()> f) { beforeClear_ = std::move(f); }

  // Cells larger than this many pixels are not cached (they are rare and huge).
  static constexpr long long kMaxCellPixels = 64 * 64;
  static constexpr std::size_t kBudgetBytes = std::size_t(64) << 20;

  // The cell image of `byte` in the probe's attributes, cell.width x cell.height pixels row by
  // row, or nullptr when such cells are not cached. It stays valid until the cache clears.
  const Color* cell(const GlyphProbe& probe, std::uint8_t byte, Size cell) {
    // Runs of text in one attribute take this path: no key, no lookup.
    if (last_ && last_->cells[byte] && probe.foreground == lastForeground_ &&
        probe.background == lastBackground_ && probe.style == lastStyle_ && cell == cellSize_ &&
        probe.size == probeSize_ && probe.painter.get() == painter_.get())
      return last_->cells[byte];
    return lookUp(probe, byte, cell);
  }

  // Paints the probe's W x H client area showing `byte` into `scratchProbe`.
  static void paintProbe(const GlyphProbe& probe, std::uint8_t byte, Bitmap& scratchProbe);

 private:
  // The cells of one set of attributes, nullptr until painted.
  struct Table {
    std::array<const Color*, 256> cells{};
  };
  // Cell images are laid out one after the other in large blocks, in the order they are first
  // drawn: a playback touches only the memory of the cells it uses, and nothing is zeroed
  // before it is painted over. The blocks stay when the cache clears and serve again.
  static constexpr std::size_t kBlockColors = std::size_t(1) << 15;
  static_assert(kMaxCellPixels <= static_cast<long long>(kBlockColors));
  Color* newCell(std::size_t pixels);
  void clear();
  const Color* lookUp(const GlyphProbe& probe, std::uint8_t byte, Size cell);
  static std::array<std::pair<std::uint64_t, Table*>, 64> emptyRecent() {
    std::array<std::pair<std::uint64_t, Table*>, 64> a;
    a.fill({~std::uint64_t(0), nullptr});
    return a;
  }

  bool enabled_;
  std::function<void()> beforeClear_;
  std::shared_ptr<const GlyphPainter> painter_;  // held, so that its address stays unique
  Size probeSize_;
  Size cellSize_;
  std::unordered_map<std::uint64_t, std::unique_ptr<Table>> tables_;
  std::size_t bytes_ = 0;
  std::uint64_t lastKey_ = ~std::uint64_t(0);
  Table* last_ = nullptr;
  std::array<std::pair<std::uint64_t, Table*>, 64> recent_ = emptyRecent();
  // The attributes that gave last_.
  Color lastForeground_ = 0, lastBackground_ = 0;
  FontStyle lastStyle_ = FontStyle::Plain;
  std::vector<std::unique_ptr<Color[]>> blocks_;
  std::size_t blocksInUse_ = 0;
  Color* free_ = nullptr;  // the unused rest of the last block in use
  std::size_t freeColors_ = 0;
  Bitmap scratchProbe_;
  // The probe pixels each cell pixel is made of (copySpans), for probeSize_ onto cellSize_.
  std::vector<CopySpan> spansX_, spansY_;
  bool narrowSpans_ = false;  // every span one or two pixels wide
};

}  // namespace tapestra::render
