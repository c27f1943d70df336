#include "session/page_indexer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "gif/device_indexer.h"

namespace tapestra::session {

using render::kPageColumns;
using render::kPageRows;

void PageIndexer::FreeSlots::operator()(Slot* p) const {
  std::free(p);
}

void PageIndexer::startPage() {
  if (!slots_) {
    // Zero pages from the system, touched only where images land.
    slots_.reset(static_cast<Slot*>(std::calloc(kSlots, sizeof(Slot))));
    if (!slots_) throw std::bad_alloc();
  }
  if (++page_ == 0) {
    // Numbers wrapped: no slot may look as if it were met on this page.
    for (std::size_t i = 0; i < kSlots; ++i) slots_[i].page = 0;
    page_ = 1;
  }
  // Room for every image of the page at once, so that their addresses stay put.
  images_.clear();
  images_.reserve(kMaxImages);
  indexes_.clear();
  indexes_.reserve(kMaxIndexBytes);
}

PageIndexer::Image* PageIndexer::imageOf(const Color* pixels) {
  const auto address = reinterpret_cast<std::uintptr_t>(pixels);
  std::size_t slot = std::size_t((address >> 4) * 0x9E3779B97F4A7C15u >> 52) & (kSlots - 1);
  // A page has at most kMaxImages images, half the slots: a free one is near.
  for (;; slot = (slot + 1) & (kSlots - 1)) {
    Slot& s = slots_[slot];
    if (s.page != page_) {
      s = Slot{pixels, page_, std::uint32_t(images_.size())};
      images_.push_back(Image{pixels});
      return &images_.back();
    }
    if (s.pixels == pixels) return &images_[s.image];
  }
}

bool PageIndexer::makeIndexes(Image& image, const gif::DeviceIndexer& colors, std::size_t pixels) {
  // Only worth a new attempt once colours were added since the last one.
  if (image.triedAtColors == colors.count() || image.attempts >= kMaxAttempts) return false;
  image.triedAtColors = colors.count();
  ++image.attempts;
  const std::size_t at = indexes_.size();
  if (at + pixels > kMaxIndexBytes) return false;
  indexes_.resize(at + pixels);
  std::uint8_t* out = indexes_.data() + at;
  // A cell mostly holds two colours: the last one looked up is asked first.
  Color last = colorOnly(image.pixels[0]);
  int lastIndex = colors.find(last);
  for (std::size_t i = 0; i < pixels; ++i) {
    const Color c = colorOnly(image.pixels[i]);
    if (c != last) {
      last = c;
      lastIndex = colors.find(c);
    }
    if (lastIndex < 0) {
      indexes_.resize(at);
      return false;
    }
    out[i] = std::uint8_t(lastIndex);
  }
  image.indexes = std::int64_t(at);
  return true;
}

const std::uint8_t* PageIndexer::indexesOf(Image* image, const gif::DeviceIndexer& colors,
                                           std::size_t cellPixels) {
  if (image == &black_) {
    const int index = colors.find(0);
    if (index < 0) return nullptr;
    if (blackIndexes_.size() != cellPixels || blackIndexes_[0] != index)
      blackIndexes_.assign(cellPixels, std::uint8_t(index));
    return blackIndexes_.data();
  }
  if (image->indexes < 0 && !makeIndexes(*image, colors, cellPixels)) return nullptr;
  return indexes_.data() + image->indexes;
}

template <int W>
void PageIndexer::indexLine(int line, int gw, const Color* own, gif::DeviceIndexer& colors,
                            std::size_t cellPixels, std::uint8_t* out) {
  const int w = W > 0 ? W : gw;
  const std::size_t lineOffset = std::size_t(line) * std::size_t(w);
  if (ready_ == kPageColumns) {
    // Every cell of the row has its indexes: nothing but copies.
    for (int col = 0; col < kPageColumns; ++col)
      std::memcpy(out + std::size_t(col) * std::size_t(w), sources_[col] + lineOffset,
                  std::size_t(w));
    return;
  }
  for (int col = 0; col < kPageColumns;) {
    const std::size_t x = std::size_t(col) * std::size_t(w);
    if (sources_[col]) {
      std::memcpy(out + x, sources_[col] + lineOffset, std::size_t(w));
      ++col;
      continue;
    }
    Image* image = cells_[col];
    if (image == nullptr) {
      // The picture's own pixels, as one run over the cells that hold theirs.
      int end = col + 1;
      while (end < kPageColumns && cells_[end] == nullptr) ++end;
      colors.convert(own + x, std::size_t(end - col) * std::size_t(w), out + x);
      col = end;
      continue;
    }
    if ((sources_[col] = indexesOf(image, colors, cellPixels))) {
      ++ready_;
      std::memcpy(out + x, sources_[col] + lineOffset, std::size_t(w));
    } else {
      // Colours not met yet: added here, in the order of the row.
      const Color* pixels = image == &black_ ? blackLine_.data() : image->pixels + lineOffset;
      colors.convert(pixels, std::size_t(w), out + x);
    }
    ++col;
  }
}

void PageIndexer::indexRow(int y, const render::PageCanvas& page, Size grid,
                           gif::DeviceIndexer& colors, std::uint8_t* out) {
  const int gw = grid.width, line = y % grid.height;
  const std::size_t cellPixels = std::size_t(gw) * std::size_t(grid.height);
  if (line == 0) {
    const Color* const* cells = page.lazyCells(y / grid.height);
    ready_ = 0;
    for (int col = 0; col < kPageColumns; ++col) {
      const Color* c = cells[col];
      Image* image = c == nullptr                           ? nullptr
                     : c == render::PageCanvas::blackCell() ? &black_
                                                            : imageOf(c);
      cells_[col] = image;
      sources_[col] = image ? indexesOf(image, colors, cellPixels) : nullptr;
      ready_ += sources_[col] != nullptr;
    }
  }
  const Color* own = page.ownRow(y);
  switch (gw) {
    case 8:
      indexLine<8>(line, gw, own, colors, cellPixels, out);
      break;
    case 9:
      indexLine<9>(line, gw, own, colors, cellPixels, out);
      break;
    default:
      indexLine<0>(line, gw, own, colors, cellPixels, out);
  }
}

void PageIndexer::index(const render::PageCanvas& page, gif::IndexedPicture& out) {
  const Size size = page.size();
  const Size grid = page.lazyGrid();
  if (grid.width <= 0 || grid.height <= 0 ||
      static_cast<long long>(grid.width) * kPageColumns != size.width ||
      static_cast<long long>(grid.height) * kPageRows != size.height) {
    row_.resize(std::size_t(size.width));
    gif::indexPicture(out, size.width, size.height,
                      [&](int y) { return page.composedRow(y, row_.data()); });
    return;
  }
  startPage();
  blackLine_.assign(std::size_t(grid.width), 0);
  gif::indexPictureRows(out, size.width, size.height,
                        [&](int y, gif::DeviceIndexer& colors, std::uint8_t* dst) {
                          indexRow(y, page, grid, colors, dst);
                        });
}

}  // namespace tapestra::session
