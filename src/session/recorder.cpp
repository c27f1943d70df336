#include "session/recorder.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "gif/gif_exception.h"
#include "platform/atomic_file.h"
#include "session/display_picture.h"
#include "session/gif_frames.h"
#include "session/session.h"

namespace tapestra::session {

namespace {

bool samePicture(const Bitmap& a, const Bitmap& b) {
  if (a.size() != b.size()) return false;
  const std::size_t bytes = std::size_t(a.width()) * sizeof(Color);
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.deviceRow(y), b.deviceRow(y), bytes) != 0) return false;
  return true;
}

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
        frames_->finish();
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
  if (!frames_) {
    if (screen_.width < 1 || screen_.height < 1)
      throw gif::GIFException("Nothing to record: the display has no pixels");
    frames_ = std::make_unique<GifFrames>(out_, screen_, palette_, options_.loop);
  }
  Rect r{0, 0, pending_.width(), pending_.height()};
  if (haveShown_) {
    r = changedRect(pending_, shown_);
    if (r.empty()) r = Rect{0, 0, 1, 1};  // cannot happen: pending differs from shown
  }
  frames_->write(pending_, haveShown_ ? &shown_ : nullptr, r, r.left, r.top, pendingDelay_,
                 [this](int delay) { frameWritten(delay); });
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
