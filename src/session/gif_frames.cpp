#include "session/gif_frames.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_exception.h"

namespace tapestra::session {

namespace {

constexpr int kMaxDelay = 65535;  // the GIF's 16-bit delay field

// A colour that is not in `colours`, for a transparent slot no pixel shows.
Color spareColour(const std::vector<Color>& colours) {
  Color spare = rgb(1, 2, 3);
  while (std::find(colours.begin(), colours.end(), spare) != colours.end()) ++spare;
  return spare;
}

// The table with the transparent slot added when there is room for it.
std::vector<Color> withClearSlot(std::vector<Color> colours) {
  if (colours.size() < 256) colours.push_back(spareColour(colours));
  return colours;
}

}  // namespace

Rect changedRect(const Bitmap& now, const Bitmap& before) {
  const int w = now.width();
  const std::size_t bytes = std::size_t(w) * sizeof(Color);
  int top = -1, bottom = -1, left = w, right = 0;
  for (int y = 0; y < now.height(); ++y) {
    const Color* a = now.deviceRow(y);
    const Color* b = before.deviceRow(y);
    if (std::memcmp(a, b, bytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y + 1;
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = w;
    while (x > right && a[x - 1] == b[x - 1]) --x;
    right = std::max(right, x);
  }
  if (top < 0) return Rect{0, 0, 0, 0};
  return Rect{left, top, right, bottom};
}

// Colour to index through a table of home slots: when no two colours of the table share a
// slot (the usual case for a few dozen colours), a row is looked up without a branch per pixel.
class ColorIndex {
 public:
  void assign(const std::vector<Color>& colors) {
    keys_.assign(kSlots, kNoColor);
    values_.assign(kSlots, 0);
    colors_ = colors;
    direct_ = true;
    for (std::size_t i = 0; i < colors.size(); ++i) {
      const std::size_t s = slot(colors[i]);
      if (keys_[s] != kNoColor && keys_[s] != colors[i]) direct_ = false;
      keys_[s] = colors[i];
      values_[s] = std::uint8_t(i);
    }
  }
  // -1 for a colour not in the table.
  int find(Color c) const {
    const std::size_t s = slot(c);
    if (keys_[s] == c) return values_[s];
    if (direct_) return -1;
    const auto it = std::find(colors_.begin(), colors_.end(), c);
    return it == colors_.end() ? -1 : int(it - colors_.begin());
  }
  // The indices of n colours; false when one is not in the table.
  bool row(const Color* from, std::size_t n, std::uint8_t* to) const {
    if (!direct_) {
      for (std::size_t x = 0; x < n; ++x) {
        const int v = find(from[x]);
        if (v < 0) return false;
        to[x] = std::uint8_t(v);
      }
      return true;
    }
    // Local pointers: the stores of bytes could otherwise alias the tables' own pointers.
    const Color* keys = keys_.data();
    const std::uint8_t* values = values_.data();
    Color miss = 0;
    for (std::size_t x = 0; x < n; ++x) {
      const std::size_t s = slot(from[x]);
      to[x] = values[s];
      miss |= keys[s] ^ from[x];
    }
    return miss == 0;
  }

 private:
  static constexpr std::size_t kSlots = 4096;
  // Pixels carry no top byte, so this matches none.
  static constexpr Color kNoColor = 0xFF000000u;
  static std::size_t slot(Color c) { return (c * 0x9E3779B1u) >> 20; }
  std::vector<Color> keys_;
  std::vector<std::uint8_t> values_;
  std::vector<Color> colors_;
  bool direct_ = true;
};

GifFrames::GifFrames(Stream& out, Size screen, std::vector<Color> colours, int loop)
    : clearIndex_(colours.size() < 256 ? int(colours.size()) : -1),
      palette_(withClearSlot(std::move(colours))),
      writer_(out, screen.width, screen.height, palette_, loop),
      globalLookup_(std::make_unique<ColorIndex>()) {
  // The lookup leaves out the transparent slot: a pixel of that colour takes a frame's own table.
  globalLookup_->assign(
      std::vector<Color>(palette_.begin(), palette_.end() - (clearIndex_ >= 0 ? 1 : 0)));
}

GifFrames::~GifFrames() = default;

void GifFrames::write(const Bitmap& picture, const Bitmap* before, Rect r, int atX, int atY,
                      std::int64_t delay, const std::function<void(int)>& written) {
  const int first = int(std::min<std::int64_t>(delay, kMaxDelay));
  writeFrame(picture, before, r, atX, atY, first);
  if (written) written(first);
  // A stretch longer than one delay field holds: frames that change nothing carry the rest.
  for (delay -= first; delay > 0;) {
    const int part = int(std::min<std::int64_t>(delay, kMaxDelay));
    writeDelay(part);
    if (written) written(part);
    delay -= part;
  }
}

void GifFrames::finish() {
  writer_.finish();
}

void GifFrames::writeDelay(int delay) {
  // Any index does as the transparent one for a pixel that shows nothing.
  const std::uint8_t clear = std::uint8_t(clearIndex_ >= 0 ? clearIndex_ : 0);
  gif::GifFrame f;
  f.width = f.height = 1;
  f.indices = &clear;
  f.stride = 1;
  f.delay = delay;
  f.transparentIndex = clear;
  writer_.writeFrame(f);
}

namespace {

// `to` is `from` with the pixels that equal the ones `before` made `clear`.
void markUnchanged(const Color* __restrict now, const Color* __restrict before,
                   const std::uint8_t* __restrict from, std::uint8_t* __restrict to, std::size_t n,
                   std::uint8_t clear) {
  for (std::size_t x = 0; x < n; ++x) to[x] = now[x] == before[x] ? clear : from[x];
}

// Changes between neighbours in coding order, the row before included.
std::size_t countRuns(const std::uint8_t* p, std::size_t n, int& last) {
  if (n == 0) return 0;
  std::size_t runs = p[0] != last;
  for (std::size_t x = 1; x < n; ++x) runs += p[x] != p[x - 1];
  last = p[n - 1];
  return runs;
}

}  // namespace

bool GifFrames::indexRect(const Bitmap& picture, Rect r, const ColorIndex& lookup) {
  const std::size_t w = std::size_t(r.right - r.left);
  std::uint8_t* o = opaque_.data();
  for (int y = r.top; y < r.bottom; ++y, o += w)
    if (!lookup.row(picture.deviceRow(y) + r.left, w, o)) return false;
  return true;
}

bool GifFrames::clearerCoding(const Bitmap& picture, const Bitmap& before, Rect r,
                              std::uint8_t clear) {
  // Every fourth row tells well enough; the coding is then made in full only when chosen.
  const std::size_t w = std::size_t(r.right - r.left);
  clear_.resize(w);
  std::size_t runsOpaque = 0, runsClear = 0;
  for (int y = r.top; y < r.bottom; y += 4) {
    const std::uint8_t* o = opaque_.data() + std::size_t(y - r.top) * w;
    markUnchanged(picture.deviceRow(y) + r.left, before.deviceRow(y) + r.left, o, clear_.data(), w,
                  clear);
    int last = -1;
    runsOpaque += countRuns(o, w, last);
    last = -1;
    runsClear += countRuns(clear_.data(), w, last);
  }
  if (runsClear >= runsOpaque) return false;
  clear_.resize(opaque_.size());
  for (int y = r.top; y < r.bottom; ++y) {
    const std::size_t at = std::size_t(y - r.top) * w;
    markUnchanged(picture.deviceRow(y) + r.left, before.deviceRow(y) + r.left, opaque_.data() + at,
                  clear_.data() + at, w, clear);
  }
  return true;
}

void GifFrames::writeFrame(const Bitmap& picture, const Bitmap* before, Rect r, int atX, int atY,
                           int delay) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  const std::size_t n = std::size_t(w) * std::size_t(h);

  opaque_.resize(n);
  // The global table when every colour is in it, else the frame's own of the colours it uses.
  local_.clear();
  int clearIndex = clearIndex_;
  bool global = true;
  if (!indexRect(picture, r, *globalLookup_)) {
    global = false;
    ColorIndex lookup;
    lookup.assign({});
    for (int y = r.top; y < r.bottom; ++y) {
      const Color* row = picture.deviceRow(y);
      for (int x = r.left; x < r.right; ++x) {
        if (lookup.find(row[x]) >= 0) continue;
        if (local_.size() == 256) throw gif::GIFException("More than 256 colours in one frame");
        local_.push_back(row[x]);
        lookup.assign(local_);
      }
    }
    clearIndex = -1;
    if (before && local_.size() < 256) {
      local_.push_back(spareColour(local_));
      clearIndex = int(local_.size()) - 1;
    }
    indexRect(picture, r, lookup);
  }
  // The coding with fewer runs of equal indices codes smaller.
  const bool transparent =
      before && clearIndex >= 0 && clearerCoding(picture, *before, r, std::uint8_t(clearIndex));

  gif::GifFrame f;
  f.left = atX;
  f.top = atY;
  f.width = w;
  f.height = h;
  f.indices = transparent ? clear_.data() : opaque_.data();
  f.stride = std::size_t(w);
  if (!global) f.localColors = local_;
  f.delay = delay;
  f.disposal = gif::GifDisposal::DoNotDispose;
  f.transparentIndex = transparent ? clearIndex : -1;
  writer_.writeFrame(f);
}

}  // namespace tapestra::session
