/*
 * Filters events application-wide: those outside the window pass, and blocked input is swallowed.
 * An unblocked key press goes to the key-event handler, then character by character to the key
 * handler, before the widget gets it.
 */
#include "app/input_filter.h"

#include <QKeyEvent>

namespace tapestra::app {

namespace {

// Close, paint and timer events are not listed, so a blocked window still repaints and can be
// asked to close.
bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputFilter::InputFilter(QWidget* window, KeyHandler onKey, QObject* parent)
    : QObject(parent), window_(window), onKey_(std::move(onKey)) {}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != window_) return false;
  const QEvent::Type type = event->type();
  // Keys are excluded even for the passing widget: while blocking, a Space pressed there reaches
  // onKeyEvent_ but does not also work the widget.
  const bool passes = passing_ && (widget == passing_ || passing_->isAncestorOf(widget)) &&
                      type != QEvent::KeyPress && type != QEvent::KeyRelease;
  if (blocking_ && isUserInput(type) && !passes) {
    // The result is ignored because the press is dropped either way.
    if (type == QEvent::KeyPress && onKeyEvent_) onKeyEvent_(*static_cast<QKeyEvent*>(event));
    return true;
  }
  if (type == QEvent::KeyRelease) {
    lastKey_ = nullptr;
  } else if (type == QEvent::KeyPress) {
    // A strict ancestor only: a new event may reuse the address of the last one (a modifier's
    // press just before, for the same receiver).
    const bool propagated = event == lastKey_ && lastReceiver_ && widget != lastReceiver_ &&
                            widget->isAncestorOf(lastReceiver_);
    // Kept only to compare addresses; the event may be gone by the next call, so never dereference
    // it.
    lastKey_ = event;
    lastReceiver_ = widget;
    if (!propagated) {
      // Either handler may delete the widget, which nulls this guard while the raw pointer would
      // dangle.
      QPointer<QWidget> guard(widget);
      if (onKeyEvent_ && onKeyEvent_(*static_cast<QKeyEvent*>(event))) return true;
      if (!guard) return true;
      const QString text = static_cast<QKeyEvent*>(event)->text();
      for (const QChar ch : text) onKey_(ch);
      // A handler may have closed the window; nothing is left to receive the key then.
      if (!guard) return true;
    }
  }
  return false;
}

}  // namespace tapestra::app
