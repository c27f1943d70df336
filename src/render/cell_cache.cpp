#include "render/cell_cache.h"

#include <algorithm>
#include <utility>

namespace tapestra::render {

void CellCache::paintProbe(const GlyphProbe& probe, std::uint8_t byte, Bitmap& scratchProbe) {
  if (scratchProbe.size() != probe.size || scratchProbe.format() != PixelFormat::Device)
    scratchProbe = Bitmap(probe.size.width, probe.size.height);
  if (probe.painter && !scratchProbe.empty())
    probe.painter->paint(scratchProbe, byte, probe.foreground, probe.background, probe.style);
}

Color* CellCache::newCell(std::size_t pixels) {
  if (freeColors_ < pixels) {
    // Left uninitialised: every cell is painted in full before it is read.
    if (blocksInUse_ == blocks_.size())
      blocks_.push_back(std::unique_ptr<Color[]>(new Color[kBlockColors]));
    free_ = blocks_[blocksInUse_++].get();
    freeColors_ = kBlockColors;
  }
  Color* cell = free_;
  free_ += pixels;
  freeColors_ -= pixels;
  return cell;
}

void CellCache::clear() {
  if (!tables_.empty() && beforeClear_) beforeClear_();
  tables_.clear();
  blocksInUse_ = 0;
  free_ = nullptr;
  freeColors_ = 0;
  bytes_ = 0;
  lastKey_ = ~std::uint64_t(0);
  last_ = nullptr;
  recent_.fill({~std::uint64_t(0), nullptr});
}

const Color* CellCache::lookUp(const GlyphProbe& probe, std::uint8_t byte, Size cell) {
  const long long pixels = static_cast<long long>(cell.width) * cell.height;
  if (!enabled_ || pixels <= 0 || pixels > kMaxCellPixels || probe.size.width <= 0 ||
      probe.size.height <= 0 || !probe.painter)
    return nullptr;
  if (probe.painter != painter_ || probe.size != probeSize_ || cell != cellSize_) {
    clear();
    painter_ = probe.painter;
    probeSize_ = probe.size;
    cellSize_ = cell;
    spansX_ = copySpans(cell.width, probe.size.width);
    spansY_ = copySpans(cell.height, probe.size.height);
    auto narrow = [](const std::vector<CopySpan>& spans) {
      return std::all_of(spans.begin(), spans.end(),
                         [](CopySpan s) { return s.lo <= s.hi && s.hi - s.lo <= 1; });
    };
    narrowSpans_ = narrow(spansX_) && narrow(spansY_);
  }
  const std::uint64_t key = std::uint64_t(colorOnly(probe.foreground)) |
                            (std::uint64_t(colorOnly(probe.background)) << 24) |
                            (std::uint64_t(probe.style) << 48);
  if (key != lastKey_) {
    // Art switches among a few attributes all the time: a small direct-mapped table of recent
    // ones saves the hash lookup.
    auto& slot = recent_[std::size_t((key * 0x9E3779B97F4A7C15ULL) >> 58)];
    if (slot.first != key) {
      auto it = tables_.find(key);
      if (it == tables_.end()) {
        // Counted as if all its 256 cells were drawn, so that the cells never outgrow the
        // budget.
        const std::size_t tableBytes = std::size_t(pixels) * 256 * sizeof(Color);
        if (bytes_ + tableBytes > kBudgetBytes) clear();
        auto table = std::make_unique<Table>();
        bytes_ += tableBytes;
        it = tables_.emplace(key, std::move(table)).first;
      }
      slot = {key, it->second.get()};
    }
    lastKey_ = key;
    last_ = slot.second;
  }
  lastForeground_ = probe.foreground;
  lastBackground_ = probe.background;
  lastStyle_ = probe.style;
  if (const Color* ready = last_->cells[byte]) return ready;
  paintProbe(probe, byte, scratchProbe_);
  // The probe scaled onto the cell as copyRect does it (every cell pixel has a span: the probe
  // is never smaller than nothing), straight into the cell's storage.
  Color* out = newCell(std::size_t(pixels));
  Color* o = out;
  for (const CopySpan sy : spansY_) {
    if (narrowSpans_) {
      // Spans of one or two pixels (the 9-pixel probe of an 8-pixel font onto its cell).
      const Color* top = scratchProbe_.deviceRow(sy.lo);
      const Color* bottom = scratchProbe_.deviceRow(sy.hi);
      for (const CopySpan sx : spansX_)
        *o++ = colorOnly(top[sx.lo] & top[sx.hi] & bottom[sx.lo] & bottom[sx.hi]);
      continue;
    }
    for (const CopySpan sx : spansX_) {
      Color v = ~Color(0);
      for (int yy = sy.lo; yy <= sy.hi; ++yy) {
        const Color* row = scratchProbe_.deviceRow(yy);
        for (int xx = sx.lo; xx <= sx.hi; ++xx) v &= row[xx];
      }
      *o++ = colorOnly(v);
    }
  }
  last_->cells[byte] = out;
  return out;
}

}  // namespace tapestra::render
