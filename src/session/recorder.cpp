#include "session/recorder.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "gif/gif_exception.h"
#include "platform/atomic_file.h"
#include "session/display_picture.h"
#include "session/session.h"

namespace tapestra::session {

namespace {

constexpr int kMaxDelay = 65535;  // the GIF's 16-bit delay field

bool samePicture(const Bitmap& a, const Bitmap& b) {
  if (a.size() != b.size()) return false;
  const std::size_t bytes = std::size_t(a.width()) * sizeof(Color);
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.deviceRow(y), b.deviceRow(y), bytes) != 0) return false;
  return true;
}

// The bounding rectangle of the pixels that differ; empty when none does.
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

}  // namespace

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

namespace {

// A picture of exactly `size`: the part of `picture` that fits, black around it. The display
// changes size when a message box returns the cell to the probe's; the screen does not.
void fitTo(Bitmap& picture, Size size, Bitmap& spare) {
  if (picture.size() == size) return;
  spare = Bitmap(size.width, size.height, PixelFormat::Device);
  const int w = std::min(size.width, picture.width());
  const int h = std::min(size.height, picture.height());
  for (int y = 0; y < h; ++y)
    std::memcpy(spare.deviceRow(y), picture.deviceRow(y), std::size_t(w) * sizeof(Color));
  std::swap(picture, spare);
}

}  // namespace

std::int64_t frameTime(std::int64_t k, int fps) {
  return (k * 200 + fps) / (2 * std::int64_t(fps));
}

std::int64_t bytesArrivedBy(std::int64_t hundredths, int baud) {
  return hundredths * baud / 1000;
}

Recorder::Recorder(render::Engine& engine, Stream& out, RecordOptions options)
    : engine_(engine), options_(options), out_(out) {
  // The colours the engine paints cells with; anything else (the AND of two colours where a
  // cell shrinks the glyph, a colour from the font dialog) gets a frame's own table.
  auto add = [this](Color c) {
    c = colorOnly(c);
    if (std::find(palette_.begin(), palette_.end(), c) == palette_.end()) palette_.push_back(c);
  };
  for (Color c : render::NormalColors) add(c);
  for (Color c : render::BrightColors) add(c);
  add(render::DefaultForeground);
  add(engine.probe().foreground);
  // The transparent slot needs a colour of its own, though no pixel shows it.
  Color spare = rgb(1, 2, 3);
  while (std::find(palette_.begin(), palette_.end(), spare) != palette_.end()) ++spare;
  palette_.push_back(spare);
}

Recorder::~Recorder() {
  engine_.setByteObserver(nullptr);
}

void Recorder::start() {
  nextFrame_ = 0;
  nextArrival_ = 0;
  engine_.setByteObserver(this);
}

void Recorder::beforeByte(std::int64_t index) {
  progress_.bytesPlayed = index + 1;
  if (index < nextArrival_ || error_) return;
  // Every frame that admits no more than the bytes before this one shows the display now.
  std::int64_t k = nextFrame_ + 1;
  while (bytesArrivedBy(frameTime(k, options_.fps), options_.baud) <= index) ++k;
  capture(frameTime(k, options_.fps) - frameTime(nextFrame_, options_.fps));
  nextFrame_ = k;
  nextArrival_ = bytesArrivedBy(frameTime(k, options_.fps), options_.baud);
}

void Recorder::finish() {
  engine_.setByteObserver(nullptr);
  if (!error_) {
    capture(options_.holdHundredths);
    try {
      if (havePending_) writePending();
      if (webp_)
        webp_->finish(progress_.durationHundredths * 10, out_);
      else
        writer_->finish();
    } catch (...) {
      error_ = std::current_exception();
    }
  }
  if (error_) std::rethrow_exception(error_);
}

void Recorder::capture(std::int64_t delay) {
  try {
    displayPicture(engine_, scratch_);
    if (!havePending_) screen_ = scratch_.size();
    fitTo(scratch_, screen_, spare_);
    if (havePending_ && samePicture(scratch_, pending_)) {
      pendingDelay_ += delay;
      return;
    }
    if (havePending_) writePending();
    std::swap(pending_, scratch_);
    pendingDelay_ = delay;
    havePending_ = true;
  } catch (...) {
    error_ = std::current_exception();
  }
}

void Recorder::writePending() {
  if (options_.format == AnimationFormat::Webp) {
    if (!webp_)
      webp_ = std::make_unique<WebpAnimationWriter>(screen_.width, screen_.height, options_.loop);
    // Whole pictures: the encoder finds the changed rectangle itself. One frame however long it
    // stays, where a GIF needs frames of delay only.
    webp_->addFrame(pending_, progress_.durationHundredths * 10);
    frameWritten(pendingDelay_);
    std::swap(shown_, pending_);
    haveShown_ = true;
    havePending_ = false;
    return;
  }
  if (!writer_) {
    if (screen_.width < 1 || screen_.height < 1)
      throw gif::GIFException("Nothing to record: the display has no pixels");
    writer_ = std::make_unique<gif::GifStreamWriter>(out_, screen_.width, screen_.height, palette_,
                                                     options_.loop);
  }
  std::int64_t delay = pendingDelay_;
  const int first = int(std::min<std::int64_t>(delay, kMaxDelay));
  writeFrame(pending_, haveShown_ ? &shown_ : nullptr, first);
  frameWritten(first);
  // A stretch longer than one delay field holds: frames that change nothing carry the rest.
  for (delay -= first; delay > 0;) {
    const int part = int(std::min<std::int64_t>(delay, kMaxDelay));
    writeDelay(part);
    frameWritten(part);
    delay -= part;
  }
  std::swap(shown_, pending_);
  haveShown_ = true;
  havePending_ = false;
}

void Recorder::frameWritten(std::int64_t delay) {
  ++progress_.framesWritten;
  progress_.durationHundredths += delay;
  if (onFrame) {
    progress_.bytesWritten = out_.position();
    onFrame(progress_);
  }
}

void Recorder::writeDelay(int delay) {
  const std::uint8_t clear = std::uint8_t(palette_.size() - 1);
  gif::GifFrame f;
  f.width = f.height = 1;
  f.indices = &clear;
  f.stride = 1;
  f.delay = delay;
  f.transparentIndex = clear;
  writer_->writeFrame(f);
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

bool Recorder::indexRect(const Bitmap& picture, Rect r, const ColorIndex& lookup) {
  const std::size_t w = std::size_t(r.right - r.left);
  std::uint8_t* o = opaque_.data();
  for (int y = r.top; y < r.bottom; ++y, o += w)
    if (!lookup.row(picture.deviceRow(y) + r.left, w, o)) return false;
  return true;
}

bool Recorder::clearerCoding(const Bitmap& picture, const Bitmap& before, Rect r,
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

void Recorder::writeFrame(const Bitmap& picture, const Bitmap* before, int delay) {
  Rect r{0, 0, picture.width(), picture.height()};
  if (before) {
    r = changedRect(picture, *before);
    if (r.right <= r.left) r = Rect{0, 0, 1, 1};  // cannot happen: pending differs from shown
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  const std::size_t n = std::size_t(w) * std::size_t(h);

  opaque_.resize(n);
  // The global table when every colour is in it, else the frame's own of the colours it uses.
  local_.clear();
  ColorIndex lookup;
  lookup.assign(palette_);
  int clearIndex = int(palette_.size()) - 1;
  bool global = true;
  if (!indexRect(picture, r, lookup)) {
    global = false;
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
      Color spare = rgb(1, 2, 3);
      while (std::find(local_.begin(), local_.end(), spare) != local_.end()) ++spare;
      local_.push_back(spare);
      clearIndex = int(local_.size()) - 1;
    }
    indexRect(picture, r, lookup);
  }
  // The coding with fewer runs of equal indices codes smaller.
  const bool transparent =
      before && clearIndex >= 0 && clearerCoding(picture, *before, r, std::uint8_t(clearIndex));

  gif::GifFrame f;
  f.left = r.left;
  f.top = r.top;
  f.width = w;
  f.height = h;
  f.indices = transparent ? clear_.data() : opaque_.data();
  f.stride = std::size_t(w);
  if (!global) f.localColors = local_;
  f.delay = delay;
  f.disposal = gif::GifDisposal::DoNotDispose;
  f.transparentIndex = transparent ? clearIndex : -1;
  writer_->writeFrame(f);
}

RecordProgress recordFile(Session& session, const std::string& path, const RecordOptions& options,
                          std::function<void(const RecordProgress&)> onFrame,
                          AtomicFile::Links links) {
  return recordFile(session, path, options, std::move(onFrame), nullptr, links);
}

namespace {

// Tells the pacing first, so the recorder captures what is shown when the byte is taken.
class PacedObserver : public render::ByteObserver {
 public:
  PacedObserver(render::ByteObserver& pacing, Recorder& recorder)
      : pacing_(pacing), recorder_(recorder) {}
  void beforeByte(std::int64_t index) override {
    pacing_.beforeByte(index);
    recorder_.beforeByte(index);
  }

 private:
  render::ByteObserver& pacing_;
  Recorder& recorder_;
};

}  // namespace

RecordProgress recordFile(Session& session, const std::string& path, const RecordOptions& options,
                          std::function<void(const RecordProgress&)> onFrame,
                          render::ByteObserver* pacing, AtomicFile::Links links) {
  // Unnamed while it is written: a killed recording leaves no file behind.
  AtomicFile file(path, AtomicFile::Temporary::Unnamed, links);
  RecordOptions chosen = options;
  chosen.format = animationFormatFor(path, options.format);
  Recorder recorder(session.engine(), file.stream(), chosen);
  recorder.onFrame = std::move(onFrame);
  recorder.start();
  std::optional<PacedObserver> paced;
  if (pacing) {
    paced.emplace(*pacing, recorder);
    session.engine().setByteObserver(&*paced);
  }
  session.play();
  recorder.finish();
  file.commit();
  return recorder.progress();
}

}  // namespace tapestra::session
