// The transport's side of the playback: pause, step, line end, next page and seek (see
// transport.h).

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "render/byte_reader.h"
#include "render/engine.h"
#include "render/page_canvas.h"
#include "render/page_view.h"

namespace tapestra::render {

void Engine::startTransport() {
  run_ = Run::Play;
  runTarget_ = 0;
  runReached_ = false;
  quiet_ = false;
  transport_->start(0);
  auto point = std::make_unique<StartPoint>();
  point->state = state_;
  point->probe = probe_;
  point->pageImageSize = pageImageSize_;
  point->pageImageTop = pageImageTop_;
  point->pageImageVisible = pageImageVisible_;
  try {
    if (page_->exists()) point->page = page_->picture();
    point->view = view_->picture();
    point->kept = true;
  } catch (const std::exception&) {
    // Too large to copy: a seek backwards then plays again from a black page and view.
    point->page.reset();
    point->view = Bitmap();
  }
  startPoint_ = std::move(point);
}

void Engine::finishTransport() {
  run_ = Run::Play;
  runReached_ = false;
  quiet_ = false;
  startPoint_.reset();
  transport_->finish();
}

void Engine::transportGate() {
  Transport& t = *transport_;
  const std::int64_t at = state_.charCount;
  t.position_.store(at, std::memory_order_relaxed);
  if ((run_ == Run::Step || run_ == Run::Seek) && at >= runTarget_) runReached_ = true;
  if (runReached_) enterPause();
  for (;;) {
    // A stop ends every wait; the byte loop then ends as at the end of the file.
    if (stopRequested()) return;
    // While a command runs towards its target only a pause or resume is taken.
    const bool running = run_ != Run::Play && run_ != Run::Paused;
    if (t.waiting(running)) {
      if (const auto c = t.take(running)) {
        applyCommand(c->kind, c->position);
        continue;
      }
    }
    if (run_ != Run::Paused) return;
    t.wait();
  }
}

void Engine::applyCommand(Transport::Kind kind, std::int64_t position) {
  using Kind = Transport::Kind;
  if (kind == Kind::Toggle) kind = run_ == Run::Play ? Kind::Pause : Kind::Resume;
  const std::int64_t at = state_.charCount;
  switch (kind) {
    case Kind::Pause:
      enterPause();
      return;
    case Kind::Resume:
      if (run_ == Run::Play) return;
      run_ = Run::Play;
      runReached_ = false;
      endQuiet();
      host_.setLabel(Label::Mode, kModePlay);
      transport_->paused_.store(false, std::memory_order_release);
      return;
    case Kind::Step:
      run_ = Run::Step;
      runTarget_ = at + 1;
      break;
    case Kind::LineEnd:
      run_ = Run::LineEnd;
      break;
    case Kind::NextPage:
      run_ = Run::NextPage;
      break;
    case Kind::Seek: {
      std::int64_t target = std::max<std::int64_t>(position, 0);
      const std::int64_t length = transport_->length();
      if (length >= 0) target = std::min(target, length);
      if (target < at) throw Restart{target};
      if (target == at) {
        enterPause();
        return;
      }
      run_ = Run::Seek;
      runTarget_ = target;
      quiet_ = true;
      break;
    }
    case Kind::Toggle:
      return;
  }
  runReached_ = false;
  transport_->paused_.store(true, std::memory_order_release);
}

void Engine::enterPause() {
  run_ = Run::Paused;
  runReached_ = false;
  endQuiet();
  host_.setLabel(Label::Mode, kModePause);
  host_.setLabel(Label::Characters, "CHR: " + std::to_string(state_.charCount));
  host_.setLabel(Label::Escapes, "ESC: " + std::to_string(state_.escCount));
  transport_->paused_.store(true, std::memory_order_release);
}

void Engine::endQuiet() {
  if (!quiet_) return;
  quiet_ = false;
  // What the seek held back: the window repaints the probe, the page image and the view.
  host_.refreshProbe();
  host_.refreshPageImage();
  host_.refreshView();
}

void Engine::restoreStartPoint(std::int64_t target) {
  const StartPoint& p = *startPoint_;
  state_ = p.state;
  probe_ = p.probe;
  probeChanged();
  pageImageSize_ = p.pageImageSize;
  pageImageTop_ = p.pageImageTop;
  pageImageVisible_ = p.pageImageVisible;
  // The view first: the page's change then has no copy of the view's left to carry out.
  if (p.kept) {
    view_->restore(p.view);
    if (p.page) {
      page_->replace(*p.page);
    } else {
      page_->discard();
    }
  } else {
    view_->fillBlack();
    clearPage();
  }
  if (byteObserver_) byteObserver_->restarted();
  transport_->position_.store(0, std::memory_order_relaxed);
  run_ = Run::Seek;
  runTarget_ = target;
  runReached_ = false;
  quiet_ = true;
}

}  // namespace tapestra::render
