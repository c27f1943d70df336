/*
 * Holds a position that both arrows change through step(), which then emits stepped(). Setting the
 * position or the range from code emits nothing, so a caller can update the control without
 * hearing its own change.
 */
#include "app/up_down.h"

#include <QToolButton>
#include <algorithm>

namespace tapestra::app {

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  left_ = new QToolButton(this);
  left_->setObjectName("left");
  left_->setArrowType(Qt::LeftArrow);
  left_->setAutoRepeat(true);
  left_->setFocusPolicy(Qt::NoFocus);
  right_ = new QToolButton(this);
  right_->setObjectName("right");
  right_->setArrowType(Qt::RightArrow);
  right_->setAutoRepeat(true);
  right_->setFocusPolicy(Qt::NoFocus);
  connect(left_, &QToolButton::clicked, this, [this] { step(-1); });
  connect(right_, &QToolButton::clicked, this, [this] { step(+1); });
}

void UpDown::setPosition(int position) {
  position_ = std::clamp(position, minimum_, maximum_);
}

void UpDown::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  // Brings the position into the new range: 40 becomes 25 when the maximum drops to 25.
  setPosition(position_);
}

void UpDown::step(int direction) {
  setPosition(position_ + (direction > 0 ? 1 : -1));
  emit stepped();
}

void UpDown::resizeEvent(QResizeEvent*) {
  // The right button takes the odd pixel: a width of 33 gives 16 and 17.
  const int half = width() / 2;
  left_->setGeometry(0, 0, half, height());
  right_->setGeometry(half, 0, width() - half, height());
}

}  // namespace tapestra::app
