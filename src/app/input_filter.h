#pragma once
// The window's key preview and its deafness during a playback, as one application-wide event
// filter: every typed character reaches the window's handler first and then the focused
// control; while a playback runs, keys and clicks meant for the window are dropped, and only
// the key handler (Esc, X, the transport's keys) sees the keys first. The position slider's
// clicks and drags pass.

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tapestra::app {

class InputFilter : public QObject {
  Q_OBJECT
 public:
  using KeyHandler = std::function<void(QChar)>;
  // Sees every key press for the window before its characters are handled, also while input is
  // blocked; true when it took the key (the characters and the focused control then never see
  // it).
  using KeyEventHandler = std::function<bool(const QKeyEvent&)>;
  InputFilter(QWidget* window, KeyHandler onKey, QObject* parent = nullptr);
  void setKeyEventHandler(KeyEventHandler handler) { onKeyEvent_ = std::move(handler); }

  // While set, user input to the window and its controls is swallowed.
  void setBlocking(bool blocking) { blocking_ = blocking; }
  bool blocking() const { return blocking_; }
  // The input of this widget (and its children) passes also while blocking.
  void setPassing(QWidget* widget) { passing_ = widget; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  KeyHandler onKey_;
  KeyEventHandler onKeyEvent_;
  bool blocking_ = false;
  QPointer<QWidget> passing_;
  // Qt hands an unaccepted key event on to the parents of its receiver, and application filters
  // see each step; the first receiver alone counts.
  const QEvent* lastKey_ = nullptr;
  QPointer<QWidget> lastReceiver_;
};

}  // namespace tapestra::app
