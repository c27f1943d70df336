#include "render/scroll_view.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tapestra::render {

namespace {

// v modulo the ring's height h, in [0, h).
long long ringRow(long long v, long long h) {
  return (v % h + h) % h;
}

}  // namespace

ScrollView::ScrollView(PageCanvas& page, bool reference) : page_(page), reference_(reference) {}

int ScrollView::physical(long long logical) const {
  return int(ringRow(origin_ + logical, size_.height));
}

void ScrollView::dropPending() {
  pending_.assign(pending_.size(), 0);
  pendingLo_ = pendingHi_ = 0;
}

void ScrollView::allocate() {
  if (storage_.exists && storage_.bitmap.size() == size_) return;
  storage_.bitmap = Bitmap(size_.width, size_.height);
  storage_.exists = true;
  storage_.dropMarks();
  origin_ = 0;
  dropPending();
}

void ScrollView::resize(Size size) {
  if (size == size_) return;
  if (!storage_.exists) {
    size_ = size;
    return;
  }
  settleAll();
  Bitmap old = std::move(storage_.bitmap);
  storage_ = PageCanvas{};
  size_ = size;
  try {
    allocate();
  } catch (const BitmapError&) {
    // Too large to keep: it stays unallocated, and the first drawing into it fails.
    storage_ = PageCanvas{};
    return;
  }
  copyRect(storage_.bitmap, Rect{0, 0, old.width(), old.height()}, old,
           Rect{0, 0, old.width(), old.height()});
}

void ScrollView::fillBlack() {
  // Unallocated storage reads as black; it is allocated (zeroed) when next drawn into.
  storage_ = PageCanvas{};
  origin_ = 0;
  dropPending();
}

void ScrollView::beforePageChange(int y0, int y1) {
  if (pendingHi_ <= pendingLo_ || y1 <= pendingLo_ || y0 >= pendingHi_) return;
  performRows(std::max(y0, pendingLo_), std::min(y1, pendingHi_));
}

void ScrollView::beforePageChange() {
  if (pendingHi_ > pendingLo_) performRows(pendingLo_, pendingHi_);
}

void ScrollView::performRows(int y0, int y1) {
  const int pageHeight = page_.exists ? page_.bitmap.height() : 0;
  if (pageHeight > 0) page_.settleRows(y0, std::min(y1, pageHeight));
  const std::size_t bytes = std::size_t(pendingWidth_) * sizeof(Color);
  for (int r = y0; r < y1; ++r) {
    if (!pending_[std::size_t(r)]) continue;
    pending_[std::size_t(r)] = 0;
    if (r >= pageHeight) continue;
    const int q = int(ringRow(pendingBase_ + r, size_.height));
    storage_.settleRows(q, q + 1);
    std::memcpy(storage_.bitmap.deviceRow(q), page_.bitmap.deviceRow(r), bytes);
  }
  // Shrink the bounds to the flags still set.
  while (pendingLo_ < pendingHi_ && !pending_[std::size_t(pendingLo_)]) ++pendingLo_;
  while (pendingHi_ > pendingLo_ && !pending_[std::size_t(pendingHi_ - 1)]) --pendingHi_;
}

void ScrollView::record(int d, int sourceHeight) {
  const long long vw = size_.width, vh = size_.height;
  const long long pw = page_.exists ? page_.bitmap.width() : 0;
  const long long ph = page_.exists ? std::min(page_.bitmap.height(), sourceHeight) : 0;
  const int width = int(std::min(vw, pw));
  const long long r0 = std::max(0LL, -static_cast<long long>(d));
  const long long r1 = std::min(ph, vh - d);
  const bool copies = width > 0 && r1 > r0;

  const long long base = origin_ + static_cast<long long>(d);
  if (copies && pendingHi_ > pendingLo_ && base == pendingBase_ && pendingLo_ >= r0 &&
      pendingHi_ <= r1 && width >= pendingWidth_) {
    // The usual scroll step: the same rows again and more, at the same place.
    std::fill(pending_.begin() + r0, pending_.begin() + r1, 1);
    pendingLo_ = int(r0);
    pendingHi_ = int(r1);
    pendingWidth_ = width;
    return;
  }
  // A recorded row that the new copy does not write over must land now.
  if (pendingHi_ > pendingLo_) {
    const int lo = pendingLo_, hi = pendingHi_;
    for (int r = lo; r < hi; ++r) {
      if (!pending_[std::size_t(r)]) continue;
      const long long q = ringRow(pendingBase_ + r, vh);
      const long long logical = ringRow(q - origin_, vh);
      const bool covered =
          copies && width >= pendingWidth_ && logical >= d + r0 && logical < d + r1;
      if (!covered) performRows(r, r + 1);
    }
    std::fill(pending_.begin() + lo, pending_.begin() + hi, 0);
    pendingLo_ = pendingHi_ = 0;
  }
  if (!copies) return;
  if (pending_.size() < std::size_t(ph)) pending_.resize(std::size_t(ph), 0);
  std::fill(pending_.begin() + r0, pending_.begin() + r1, 1);
  pendingLo_ = int(r0);
  pendingHi_ = int(r1);
  pendingBase_ = base;
  pendingWidth_ = width;
}

void ScrollView::settleAll() {
  allocate();
  beforePageChange();
  storage_.settle();
  if (origin_ != 0) {
    std::uint8_t* bits = storage_.bitmap.scanLine(0);
    const std::size_t stride = std::size_t(storage_.bitmap.stride());
    std::rotate(bits, bits + std::size_t(origin_) * stride,
                bits + std::size_t(size_.height) * stride);
    // Recorded copies address physical rows: after the rotation they would be wrong, but
    // performRows above has emptied them.
    origin_ = 0;
  }
}

void ScrollView::flush(Size pageImage) {
  const Rect dst{0, 0, pageImage.width, pageImage.height};
  const Rect src{0, 0, size_.width, pageImage.height};
  if (!reference_ && page_.exists && page_.bitmap.format() == PixelFormat::Device &&
      page_.bitmap.size() == size_ && pageImage == size_ && size_.width > 0 && size_.height > 0) {
    // The whole view becomes the page: take its storage (the page is discarded next).
    std::swap(storage_, page_);
    origin_ = 0;
    dropPending();
    return;
  }
  if (size_.width <= 0 || size_.height <= 0) return;
  settleAll();
  if (!page_.exists) return;
  page_.settle();
  copyRect(storage_.bitmap, dst, page_.bitmap, src);
}

void ScrollView::slowScroll(int t, int h, int pageImageHeight) {
  settleAll();
  Bitmap& view = storage_.bitmap;
  const int vw = size_.width;
  if (t > 0) copyRect(view, Rect{0, -h, vw, t - h}, view, Rect{0, 0, vw, t});
  if (!page_.exists) return;
  page_.settle();
  copyRect(view, Rect{0, t - h, vw, t - h + pageImageHeight}, page_.bitmap,
           Rect{0, 0, vw, pageImageHeight});
}

void ScrollView::scroll(int t, int h, int pageImageHeight) {
  const int vw = size_.width, vh = size_.height;
  if (vw <= 0 || vh <= 0) return;
  if (reference_) {
    slowScroll(t, h, pageImageHeight);
    return;
  }
  allocate();
  const bool devicePage = page_.exists && page_.bitmap.format() == PixelFormat::Device;
  const long long tnew = static_cast<long long>(t) - h;
  // Whether the band move lands anything inside the view.
  const bool bandMoves = t > 0 && h > 0 && h < vh && tnew > 0;
  if (bandMoves) {
    // Rotating the ring moves every row up by h; the rows that differ from a band move (from
    // tnew down) are all written by the page copy that follows when it reaches the bottom.
    const bool pageCoversRest = devicePage && page_.bitmap.width() >= vw &&
                                std::min(pageImageHeight, page_.bitmap.height()) >= vh - tnew;
    if (t <= vh && pageCoversRest) {
      origin_ = physical(h);
      record(int(tnew), pageImageHeight);
      return;
    }
    slowScroll(t, h, pageImageHeight);
    return;
  }
  if (!page_.exists) return;
  if (devicePage) {
    record(int(tnew), pageImageHeight);
    return;
  }
  slowScroll(t, h, pageImageHeight);
}

const Bitmap& ScrollView::picture() {
  settleAll();
  return storage_.bitmap;
}

}  // namespace tapestra::render
