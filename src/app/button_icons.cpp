/*
 * Paints a button's picture on a transparent 16 x 16 pixmap and wraps it in an icon. buttonIcon
 * prepares the pixmap and the painter, then picks one helper by the enum value. Each helper sets
 * the pen, brush or font it uses, so none relies on state left by another.
 */
#include "app/button_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace tapestra::app {

namespace {

void drawFolder(QPainter& p) {
  p.setPen(QColor(128, 96, 0));
  p.setBrush(QColor(240, 200, 64));
  // The one-pixel outline adds a column and a row to the given size: this covers x 1 to 14 and y 4
  // to 13.
  p.drawRect(1, 4, 13, 9);
  p.drawRect(1, 2, 5, 2);
}

void drawPreview(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(96, 160, 255));
  p.drawRect(1, 2, 13, 11);
  p.setBrush(QColor(32, 160, 32));
  p.drawPolygon(
      QPolygon({QPoint(2, 12), QPoint(6, 6), QPoint(9, 10), QPoint(11, 8), QPoint(13, 12)}));
  p.setBrush(Qt::yellow);
  p.drawEllipse(10, 3, 3, 3);
}

void drawPlay(QPainter& p) {
  p.setPen(QColor(0, 96, 0));
  p.setBrush(QColor(0, 192, 0));
  p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
}

void drawSave(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(32, 32, 160));
  p.drawRect(1, 1, 13, 13);
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(4, 9, 7, 5);
}

void drawFont(QPainter& p) {
  QFont font;
  // Sized in pixels, not points, so the letter doesn't grow with the screen's resolution.
  font.setPixelSize(14);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(160, 0, 0));
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "A");
}

void drawPrint(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 8, 6);
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(1, 6, 14, 6);
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 8, 5);
}

}  // namespace

QIcon buttonIcon(ButtonIcon which) {
  QPixmap pixmap(16, 16);
  // A new pixmap's content is undefined until filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  switch (which) {
    case ButtonIcon::File:
      drawFolder(p);
      break;
    case ButtonIcon::Preview:
      drawPreview(p);
      break;
    case ButtonIcon::Play:
      drawPlay(p);
      break;
    case ButtonIcon::Save:
      drawSave(p);
      break;
    case ButtonIcon::Font:
      drawFont(p);
      break;
    case ButtonIcon::Print:
      drawPrint(p);
      break;
  }
  // Painting must end before the pixmap is copied into the icon.
  p.end();
  return QIcon(pixmap);
}

}  // namespace tapestra::app
