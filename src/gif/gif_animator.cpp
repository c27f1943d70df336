/*
 * Plays an animation by painting onto a canvas that the caller keeps between calls: composeNext
 * undoes the last frame as its disposal asks, then draws the next one over what is left. The
 * canvas must therefore come back unaltered each time. After the last frame, start wipes it for
 * another round while played_ is below the count from loopCount. Position, plays and saved pixels
 * stay in the object between calls.
 */
#include "gif/gif_animator.h"

#include <algorithm>

namespace tapestra::gif {

namespace {

constexpr int kDisposeBackground = 2;
constexpr int kDisposePrevious = 3;

}  // namespace

GifAnimator::GifAnimator(GifImage& image) : image_(image) {
  int extentW = 0, extentH = 0;
  for (int i = 0; i < image.Images().Count(); ++i) {
    GifSubImage* s = image.Images().SubImages(i);
    if (s->Empty()) continue;
    frames_.push_back(s);
    extentW = std::max(extentW, s->Left() + s->Width());
    extentH = std::max(extentH, s->Top() + s->Height());
  }
  // Each side falls back on its own: a 0 x 50 screen with one 30 x 40 frame at left 10 gives 40 x
  // 50.
  size_ = Size{image.Width() ? image.Width() : extentW, image.Height() ? image.Height() : extentH};
  const GifColorMap& global = image.Header().GlobalColorTable();
  if (image.Header().BackgroundColorIndex < global.EntryCount())
    background_ = global.Colors(image.Header().BackgroundColorIndex);
}

int GifAnimator::delayMs(int frame) const {
  const GifGraphicControlExtension* g = frames_.at(std::size_t(frame))->GraphicControlExtension();
  const int ms = g ? g->DelayTime * 10 : 0;
  // DelayTime 2 gives 20 ms and stays; 1 gives 10 ms and becomes 100.
  return ms < 20 ? 100 : ms;
}

int GifAnimator::loopCount() const {
  if (image_.DrawOptions & goLoopContinously) return 0;
  if (!(image_.DrawOptions & goLoop)) return 1;
  for (int i = 0; i < image_.Images().Count(); ++i) {
    const GifExtensionList& ext = image_.Images().SubImages(i)->Extensions();
    for (int e = 0; e < ext.Count(); ++e) {
      // The first loop block found decides: a count of 3 gives 4 plays.
      if (auto* loop = dynamic_cast<const GifAppExtNSLoop*>(ext.Extensions(e)))
        return loop->LoopCount == 0 ? 0 : loop->LoopCount + 1;
    }
  }
  return 1;
}

Rect GifAnimator::frameRect(const GifSubImage& f) const {
  return Rect{f.Left(), f.Top(), f.Left() + f.Width(), f.Top() + f.Height()};
}

void GifAnimator::reset() {
  current_ = -1;
  played_ = 0;
  haveSaved_ = false;
}

void GifAnimator::start(Bitmap& canvas) {
  if (canvas.format() != PixelFormat::Device || canvas.size() != size_)
    canvas = Bitmap(size_.width, size_.height, PixelFormat::Device);
  canvas.fill(background_);
  haveSaved_ = false;
}

bool GifAnimator::composeNext(Bitmap& canvas) {
  if (frames_.empty()) return false;
  int next = current_ + 1;
  if (current_ < 0) {
    start(canvas);
  } else if (next == frameCount()) {
    // Reached once per finished pass. With 2 plays, the second arrival makes played_ 2 and returns
    // false with current_ unchanged, so later calls end here too until reset.
    ++played_;
    const int plays = loopCount();
    if (plays != 0 && played_ >= plays) return false;
    next = 0;
    start(canvas);
  } else {
    // What the frame shown last asked to happen before the next one.
    const GifSubImage& last = *frames_[std::size_t(current_)];
    const GifGraphicControlExtension* g = last.GraphicControlExtension();
    const int disposal = g ? g->Disposal() : 0;
    const Rect r = frameRect(last);
    if (disposal == kDisposeBackground) {
      fillRect(canvas, r, background_);
    } else if (disposal == kDisposePrevious && haveSaved_) {
      copyRect(canvas, r, saved_, Rect{0, 0, r.width(), r.height()});
    }
  }
  GifSubImage& frame = *frames_[std::size_t(next)];
  const Rect r = frameRect(frame);
  const GifGraphicControlExtension* g = frame.GraphicControlExtension();
  // The covered pixels must be saved before Draw overwrites them; the next call puts them back.
  haveSaved_ = g && g->Disposal() == kDisposePrevious;
  if (haveSaved_) {
    saved_ = Bitmap(r.width(), r.height(), PixelFormat::Device);
    copyRect(saved_, Rect{0, 0, r.width(), r.height()}, canvas, r);
  }
  frame.Draw(canvas, r, (image_.DrawOptions & goTransparent) != 0);
  current_ = next;
  return true;
}

}  // namespace tapestra::gif
