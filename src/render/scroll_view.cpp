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

ScrollView::ScrollView(PageCanvas& page) : page_(page) {
  page_.setObserver(this);
}

int ScrollView::physical(long long logical) const {
  return int(ringRow(origin_ + logical, size_.height));
}

void ScrollView::dropPending() {
  pending_.assign(pending_.size(), 0);
  pendingLo_ = pendingHi_ = 0;
}

void ScrollView::allocate() {
  if (storage_.exists() && storage_.size() == size_) return;
  storage_.discard();
  storage_.ensure(size_);
  origin_ = 0;
  dropPending();
}

void ScrollView::resize(Size size) {
  if (size == size_) return;
  if (!storage_.exists()) {
    size_ = size;
    return;
  }
  settleAll();
  const Bitmap old = storage_.picture();
  storage_.discard();
  size_ = size;
  try {
    allocate();
  } catch (const BitmapError&) {
    // Too large to keep: it stays unallocated, and the first drawing into it fails.
    storage_.discard();
    return;
  }
  copyRect(storage_.modify(), Rect{0, 0, old.width(), old.height()}, old,
           Rect{0, 0, old.width(), old.height()});
}

void ScrollView::fillBlack() {
  // Unallocated storage reads as black; it is allocated (zeroed) when next drawn into.
  storage_.discard();
  origin_ = 0;
  dropPending();
}

void ScrollView::restore(const Bitmap& picture) {
  dropPending();
  origin_ = 0;
  size_ = picture.size();
  storage_.replace(picture);
}

void ScrollView::rowsChanging(int y0, int y1) {
  if (pendingHi_ <= pendingLo_ || y1 <= pendingLo_ || y0 >= pendingHi_) return;
  performRows(std::max(y0, pendingLo_), std::min(y1, pendingHi_));
}

void ScrollView::performRows(int y0, int y1) {
  const int pageHeight = page_.exists() ? page_.size().height : 0;
  const long long vh = size_.height;
  const std::size_t bytes = std::size_t(pendingWidth_) * sizeof(Color);
  const bool fullWidth = pendingWidth_ >= size_.width;
  for (int r = y0; r < y1;) {
    if (!pending_[std::size_t(r)]) {
      ++r;
      continue;
    }
    // A run of recorded rows up to where the ring wraps lands on consecutive storage rows.
    const int q0 = int(ringRow(pendingBase_ + r, vh));
    const int limit = int(std::min<long long>(y1, r + (vh - q0)));
    int end = r;
    while (end < limit && pending_[std::size_t(end)]) pending_[std::size_t(end++)] = 0;
    const int copyEnd = std::min(end, pageHeight);
    if (copyEnd > r) {
      const int q1 = q0 + (copyEnd - r);
      if (!fullWidth || !storage_.copyCellRows(page_, r, q0, copyEnd - r)) {
        const Bitmap& page = page_.rows(r, copyEnd);
        Bitmap& view = fullWidth ? storage_.overwrite(q0, q1) : storage_.modify(q0, q1);
        for (int i = r; i < copyEnd; ++i)
          std::memcpy(view.deviceRow(q0 + (i - r)), page.deviceRow(i), bytes);
      }
    }
    r = end;
  }
  // Shrink the bounds to the flags still set.
  while (pendingLo_ < pendingHi_ && !pending_[std::size_t(pendingLo_)]) ++pendingLo_;
  while (pendingHi_ > pendingLo_ && !pending_[std::size_t(pendingHi_ - 1)]) --pendingHi_;
}

void ScrollView::record(int d, int sourceHeight) {
  const long long vw = size_.width, vh = size_.height;
  const long long pw = page_.exists() ? page_.size().width : 0;
  const long long ph = page_.exists() ? std::min(page_.size().height, sourceHeight) : 0;
  const int width = int(std::min(vw, pw));
  const long long r0 = std::max(0LL, -static_cast<long long>(d));
  const long long r1 = std::min(ph, vh - d);
  const bool copies = width > 0 && r1 > r0;

  // Only the base modulo the height says where rows land: kept reduced, so that the usual case
  // below holds across the ring's wrap.
  const long long base = ringRow(origin_ + static_cast<long long>(d), vh);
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
    const long long delta = ringRow(pendingBase_ - origin_, vh);
    for (int r = lo; r < hi; ++r) {
      if (!pending_[std::size_t(r)]) continue;
      long long logical = delta + r;
      if (logical >= vh) logical = ringRow(logical, vh);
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
  if (pendingHi_ > pendingLo_) performRows(pendingLo_, pendingHi_);
  Bitmap& pixels = storage_.modify();
  if (origin_ != 0) {
    std::uint8_t* bits = pixels.scanLine(0);
    const std::size_t stride = std::size_t(pixels.stride());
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
  if (page_.isDevice() && page_.size() == size_ && pageImage == size_ && size_.width > 0 &&
      size_.height > 0) {
    // The whole view becomes the page: take its storage (the page is made black next).
    dropPending();
    page_.swapContents(storage_);
    origin_ = 0;
    return;
  }
  if (size_.width <= 0 || size_.height <= 0) return;
  settleAll();
  if (!page_.exists()) return;
  copyRect(storage_.modify(), dst, page_.picture(), src);
}

void ScrollView::slowScroll(int t, int h, int pageImageHeight) {
  settleAll();
  Bitmap& view = storage_.modify();
  const int vw = size_.width;
  if (t > 0) copyRect(view, Rect{0, -h, vw, t - h}, view, Rect{0, 0, vw, t});
  if (!page_.exists()) return;
  copyRect(view, Rect{0, t - h, vw, t - h + pageImageHeight}, page_.picture(),
           Rect{0, 0, vw, pageImageHeight});
}

void ScrollView::scroll(int t, int h, int pageImageHeight) {
  const int vw = size_.width, vh = size_.height;
  if (vw <= 0 || vh <= 0) return;
  allocate();
  const bool devicePage = page_.isDevice();
  const long long tnew = static_cast<long long>(t) - h;
  // Whether the band move lands anything inside the view.
  const bool bandMoves = t > 0 && h > 0 && h < vh && tnew > 0;
  if (bandMoves) {
    // Rotating the ring moves every row up by h; the rows that differ from a band move (from
    // tnew down) are all written by the page copy that follows when it reaches the bottom.
    const bool pageCoversRest = devicePage && page_.size().width >= vw &&
                                std::min(pageImageHeight, page_.size().height) >= vh - tnew;
    if (t <= vh && pageCoversRest) {
      origin_ = physical(h);
      record(int(tnew), pageImageHeight);
      return;
    }
    slowScroll(t, h, pageImageHeight);
    return;
  }
  if (!page_.exists()) return;
  if (devicePage) {
    record(int(tnew), pageImageHeight);
    return;
  }
  slowScroll(t, h, pageImageHeight);
}

const Bitmap& ScrollView::picture() {
  settleAll();
  return storage_.picture();
}

}  // namespace tapestra::render
