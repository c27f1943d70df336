/*
 * Turns a choice into the name the font dialog lists it under, and into a QFont.
 */
#include "app/font_choice.h"

#include <QFileInfo>

namespace tapestra::app {

QString FontChoice::displayName() const {
  if (kind == Kind::System) return family;
  if (bitmapPath.isEmpty()) return QStringLiteral("Tapestra tiny (bitmap)");
  return QFileInfo(bitmapPath).fileName() + QStringLiteral(" (bitmap)");
}

QFont FontChoice::systemFont() const {
  QFont font(family);
  // QFont rejects a pixel size of zero or less, so such a value becomes 1.
  font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStrikeOut(strikeOut);
  return font;
}

}  // namespace tapestra::app
