#pragma once
// The window's key preview and its deafness during a playback, as one application-wide event
// filter: every typed character reaches the window's handler first and then the focused
// control; while a playback runs, keys and clicks meant for the window are dropped.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tapestra::app {

class InputFilter : public QObject {
  Q_OBJECT
 public:
  using KeyHandler = std::function<void(QChar)>;
  InputFilter(QWidget* window, KeyHandler onKey, QObject* parent = nullptr);

  // While set, user input to the window and its controls is swallowed.
  void setBlocking(bool blocking) { blocking_ = blocking; }
  bool blocking() const { return blocking_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  KeyHandler onKey_;
  bool blocking_ = false;
  // Qt hands an unaccepted key event on to the parents of its receiver, and application filters
  // see each step; the first receiver alone counts.
  const QEvent* lastKey_ = nullptr;
  QPointer<QWidget> lastReceiver_;
};

}  // namespace tapestra::app
