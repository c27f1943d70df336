#pragma once
// Small helpers for the fonts and backgrounds of the main window's parts.

#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace tapestra::app {

inline QFont pixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// An opaque background of one colour.
inline void fillBackground(QWidget* widget, Qt::GlobalColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace tapestra::app
