/*
 * Maps a 64-bit byte position onto an int slider and back, with bytesPerStep_ as the scale.
 * follow() copies the transport's state into the slider, on every timer tick while playing and
 * once more when playing stops; moved() takes the user's changes the other way, as a seek. Both
 * raise the slider's valueChanged signal, so following_ tells them apart.
 */
#include "app/playback_bar.h"

#include <QHBoxLayout>
#include <algorithm>
#include <limits>

namespace tapestra::app {

namespace {

constexpr int kFrameMs = 16;
constexpr std::int64_t kMostSteps = std::numeric_limits<int>::max() / 2;

}  // namespace

PlaybackBar::PlaybackBar(render::Transport& transport, QWidget* parent)
    : QWidget(parent), transport_(transport), slider_(new QSlider(Qt::Horizontal, this)) {
  setObjectName("playbackBar");
  slider_->setObjectName("positionSlider");
  slider_->setToolTip("Position (bytes of the file)");
  // The arrow and page keys belong to the window's commands (step, line end, next page).
  slider_->setFocusPolicy(Qt::NoFocus);
  slider_->setEnabled(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(slider_);
  connect(slider_, &QSlider::valueChanged, this, &PlaybackBar::moved);
  frames_.setInterval(kFrameMs);
  connect(&frames_, &QTimer::timeout, this, &PlaybackBar::follow);
}

void PlaybackBar::setPlaying(bool playing) {
  if (playing) {
    frames_.start();
  } else {
    frames_.stop();
  }
  follow();
}

QSize PlaybackBar::sizeHint() const {
  return {QWidget::sizeHint().width(), slider_->sizeHint().height() + 4};
}

std::int64_t PlaybackBar::position() const {
  // The last step is rounded up and can lie past the end, hence the limit.
  return std::min(std::int64_t(slider_->value()) * bytesPerStep_, length_);
}

void PlaybackBar::follow() {
  const std::int64_t length = transport_.length();
  const bool active = length >= 0;
  if (active && length != length_) {
    length_ = length;
    // Rounded up so that the step count fits an int: 2,000,000,000 bytes give 2 bytes per step and
    // a maximum of 1,000,000,000.
    bytesPerStep_ = std::max<std::int64_t>(1, (length + kMostSteps - 1) / kMostSteps);
  }
  // Set before setMaximum, which can clamp the value and so signal a move as well.
  following_ = true;
  slider_->setEnabled(active);
  slider_->setMaximum(int((length_ + bytesPerStep_ - 1) / bytesPerStep_));
  // Held by the user, the slider shows where they put it.
  if (!slider_->isSliderDown()) slider_->setValue(int(transport_.position() / bytesPerStep_));
  following_ = false;
}

void PlaybackBar::moved(int value) {
  if (following_ || !transport_.active()) return;
  transport_.seek(std::min(std::int64_t(value) * bytesPerStep_, length_));
}

}  // namespace tapestra::app
