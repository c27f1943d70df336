#pragma once
// An up-down control without an edit field: two arrow buttons stepping a position between a
// minimum and a maximum, without wrapping around.

#include <QWidget>

class QToolButton;

namespace tapestra::app {

class UpDown : public QWidget {
  Q_OBJECT
 public:
  explicit UpDown(QWidget* parent = nullptr);

  int position() const { return position_; }
  // Clamped to the range; emits nothing.
  void setPosition(int position);
  void setRange(int minimum, int maximum);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }

  // One step as the arrows do it: +1 for the right arrow, -1 for the left one.
  void step(int direction);

  QToolButton* leftButton() const { return left_; }
  QToolButton* rightButton() const { return right_; }

 signals:
  // After an arrow changed the position (also when it stayed at a limit).
  void stepped();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* left_;
  QToolButton* right_;
  int minimum_ = 1;
  int maximum_ = 5000;
  int position_ = 1;
};

}  // namespace tapestra::app
