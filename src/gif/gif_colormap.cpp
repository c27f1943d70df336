// Colour tables: entries, lookup, growth and the reordering by use. Written by gif_writer.cpp,
// read by gif_reader.cpp.

#include <algorithm>
#include <numeric>

#include "gif/gif_image.h"

namespace tapestra::gif {

// The smallest n of at least 1 with 2^n >= count_: 1 or 2 entries give 1, 5 give 3, 256 give 8.
int GifColorMap::BitsPerPixel() const {
  if (count_ == 0) return 0;
  int n = 1;
  while ((1 << n) < count_) ++n;
  return n;
}

Color GifColorMap::Colors(int index) const {
  const GifColor& e = Entry(index);
  return rgb(e.Red, e.Green, e.Blue);
}

void GifColorMap::Clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  count_ = 0;
}

void GifColorMap::Grow(int n) {
  if (n <= EntryCapacity()) return;
  // Room is 16 entries at first, then multiples of 32 up to 256: n = 17 gives 32, n = 33 gives 64.
  // count_ is left to the caller.
  int capacity = n <= 16 ? 16 : ((n + 31) / 32) * 32;
  capacity = std::min(capacity, 256);
  entries_.resize(std::size_t(capacity));
}

int GifColorMap::FindEntry(Color color) const {
  const GifColor c{redOf(color), greenOf(color), blueOf(color)};
  // Reorder puts the most used colours first, so a sorted table is searched from the front,
  // otherwise from the newest entry. With duplicate colours this decides the answer: the lowest
  // index when sorted, else the highest.
  if (SortFlag) {
    for (int i = 0; i < count_; ++i)
      if (entries_[std::size_t(i)] == c) return i;
  } else {
    for (int i = count_ - 1; i >= 0; --i)
      if (entries_[std::size_t(i)] == c) return i;
  }
  return -1;
}

int GifColorMap::Add(Color color) {
  const int found = FindEntry(color);
  if (found >= 0) return found;
  // Remapped indices are single bytes, so a 257th entry throws; a colour already present was
  // returned above even when the table is full.
  if (count_ >= 256) throw GIFException("Color table overflow");
  if (count_ == EntryCapacity()) Grow(count_ + 1);
  entries_[std::size_t(count_)] = GifColor{redOf(color), greenOf(color), blueOf(color)};
  ++count_;
  // An appended entry has no place in the order by use.
  SortFlag = false;
  Changed();
  return count_ - 1;
}

void GifColorMap::ImportDIBColors(const std::uint8_t* table, int n) {
  Clear();
  n = std::min(n, 256);
  if (n <= 0) return;
  Grow(n);
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* q = table + 4 * i;  // blue, green, red, reserved
    entries_[std::size_t(i)] = GifColor{q[2], q[1], q[0]};
  }
  count_ = n;
  Changed();
}

void GifColorMap::Assign(const GifColorMap& source) {
  if (&source == this) return;
  entries_ = source.entries_;
  count_ = source.count_;
  SortFlag = source.SortFlag;
  Changed();
}

// order[i] is the old index of the entry that moves to i, while the result maps old to new: order
// {2, 0, 1} gives remap[2] = 0, remap[0] = 1, remap[1] = 2. Pixels keep old indices until the
// caller remaps them.
std::array<std::uint8_t, 256> GifColorMap::Reorder(const std::vector<int>& order) {
  std::array<std::uint8_t, 256> remap{};
  std::vector<GifColor> sorted(entries_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted[i] = entries_[std::size_t(order[i])];
    remap[std::size_t(order[i])] = std::uint8_t(i);
  }
  entries_ = std::move(sorted);
  SortFlag = true;
  return remap;
}

namespace {

// Entry indices ordered by descending use; ties keep their order.
std::vector<int> orderByUse(const std::array<std::uint64_t, 256>& uses, int count) {
  std::vector<int> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return uses[std::size_t(a)] > uses[std::size_t(b)]; });
  return order;
}

void countUses(const GifSubImage& image, std::array<std::uint64_t, 256>& uses) {
  const std::uint8_t* p = image.Data();
  for (std::size_t i = 0; i < image.DataSize(); ++i) ++uses[p[i]];
}

void remapPixels(GifSubImage& image, const std::array<std::uint8_t, 256>& remap, int count) {
  std::uint8_t* p = image.Data();
  // Values at or beyond count were given no new index (remap holds 0 there), so they stay as they
  // are.
  for (std::size_t i = 0; i < image.DataSize(); ++i)
    if (p[i] < count) p[i] = remap[p[i]];
}

}  // namespace

// Table and pixels must change together, or the picture takes wrong colours. Uses of 5, 0 and 9
// put entry 2 first, and pixels of value 2 become 0.
void GifLocalColorMap::Optimize() {
  if (EntryCount() == 0) return;
  std::array<std::uint64_t, 256> uses{};
  countUses(*subImage_, uses);
  const auto remap = Reorder(orderByUse(uses, EntryCount()));
  remapPixels(*subImage_, remap, EntryCount());
  Changed();
}

void GifLocalColorMap::Changed() {
  subImage_->ColorMapChanged();
}

void GifLocalColorMap::Warning(GifSeverity severity, const std::string& message) {
  subImage_->Warning(severity, message);
}

void GifGlobalColorMap::Optimize() {
  if (EntryCount() == 0) return;
  GifImage* image = header_->Image();
  std::array<std::uint64_t, 256> uses{};
  for (int i = 0; i < image->Images().Count(); ++i) {
    const GifSubImage* sub = image->Images().SubImages(i);
    // An image with its own table does not index this one. The remapping below repeats the test,
    // so the images counted are the ones rewritten.
    if (sub->LocalColorTable().EntryCount() == 0) countUses(*sub, uses);
  }
  const auto remap = Reorder(orderByUse(uses, EntryCount()));
  for (int i = 0; i < image->Images().Count(); ++i) {
    GifSubImage* sub = image->Images().SubImages(i);
    if (sub->LocalColorTable().EntryCount() == 0) remapPixels(*sub, remap, EntryCount());
  }
  Changed();
}

void GifGlobalColorMap::Changed() {
  header_->Image()->PaletteModified();
}

void GifGlobalColorMap::Warning(GifSeverity severity, const std::string& message) {
  header_->Warning(severity, message);
}

}  // namespace tapestra::gif
