#include "session/recorder.h"

#include <algorithm>
#include <cstring>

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

// Colour to index through a small open-addressed table; the last colour looked up is kept,
// since pictures of cells come in runs.
class ColorIndex {
 public:
  void assign(const std::vector<Color>& colors) {
    keys_.assign(kSlots, 0);
    values_.assign(kSlots, -1);
    for (std::size_t i = 0; i < colors.size(); ++i) insert(colors[i], int(i));
    last_ = ~Color(0);
  }
  // -1 for a colour not in the table.
  int find(Color c) {
    if (c == last_) return lastIndex_;
    std::size_t s = slot(c);
    while (values_[s] >= 0 && keys_[s] != c) s = (s + 1) & (kSlots - 1);
    last_ = c;
    lastIndex_ = values_[s];
    return lastIndex_;
  }

 private:
  static constexpr std::size_t kSlots = 1024;  // at most 257 entries: never full
  static std::size_t slot(Color c) { return (c * 0x9E3779B1u) >> 22; }
  void insert(Color c, int index) {
    std::size_t s = slot(c);
    while (values_[s] >= 0 && keys_[s] != c) s = (s + 1) & (kSlots - 1);
    keys_[s] = c;
    values_[s] = index;
  }
  std::vector<Color> keys_;
  std::vector<int> values_;
  Color last_ = ~Color(0);
  int lastIndex_ = -1;
};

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
  if (onFrame) onFrame(progress_);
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

void Recorder::writeFrame(const Bitmap& picture, const Bitmap* before, int delay) {
  Rect r{0, 0, picture.width(), picture.height()};
  if (before) {
    r = changedRect(picture, *before);
    if (r.right <= r.left) r = Rect{0, 0, 1, 1};  // cannot happen: pending differs from shown
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  const std::size_t n = std::size_t(w) * std::size_t(h);

  // The global table when every colour is in it, else the frame's own of the colours it uses.
  local_.clear();
  ColorIndex lookup;
  lookup.assign(palette_);
  int clearIndex = int(palette_.size()) - 1;
  bool global = true;
  for (int y = r.top; y < r.bottom && global; ++y) {
    const Color* row = picture.deviceRow(y);
    for (int x = r.left; x < r.right; ++x)
      if (lookup.find(row[x]) < 0) {
        global = false;
        break;
      }
  }
  if (!global) {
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
  }

  // Both codings of the rectangle; the one with fewer runs of equal indices codes smaller.
  opaque_.resize(n);
  clear_.resize(before && clearIndex >= 0 ? n : 0);
  std::size_t runsOpaque = 0, runsClear = 0;
  int lastOpaque = -1, lastClear = -1;
  std::uint8_t* o = opaque_.data();
  std::uint8_t* c = clear_.data();
  for (int y = r.top; y < r.bottom; ++y) {
    const Color* row = picture.deviceRow(y);
    const Color* old = clear_.empty() ? nullptr : before->deviceRow(y);
    for (int x = r.left; x < r.right; ++x) {
      const int v = lookup.find(row[x]);
      *o++ = std::uint8_t(v);
      runsOpaque += v != lastOpaque;
      lastOpaque = v;
      if (old) {
        const int t = row[x] == old[x] ? clearIndex : v;
        *c++ = std::uint8_t(t);
        runsClear += t != lastClear;
        lastClear = t;
      }
    }
  }
  const bool transparent = !clear_.empty() && runsClear < runsOpaque;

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
                          std::function<void(const RecordProgress&)> onFrame) {
  AtomicFile file(path);
  Recorder recorder(session.engine(), file.stream(), options);
  recorder.onFrame = std::move(onFrame);
  recorder.start();
  session.play();
  recorder.finish();
  file.commit();
  return recorder.progress();
}

}  // namespace tapestra::session
