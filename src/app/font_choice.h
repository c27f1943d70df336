#pragma once
// What the font dialog returns: one of the bitmap console fonts or a system font, with the
// style, colour and script the user picked.

#include <QColor>
#include <QFont>
#include <QString>

namespace tapestra::app {

struct FontChoice {
  enum class Kind { Bitmap, System };
  Kind kind = Kind::Bitmap;
  // Bitmap fonts: the font file, or empty for the font built into the program.
  QString bitmapPath;
  // System fonts: the family and the character height in pixels.
  QString family;
  int pixelSize = 16;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  // Writing system chosen in the dialog (QFontDatabase::WritingSystem); it only filters the
  // offered families, as the byte is always mapped from CP437.
  int script = 0;
  QColor color = Qt::black;

  // The face as the dialog shows it.
  QString displayName() const;
  // The system font with size and style (meaningless for bitmap fonts).
  QFont systemFont() const;
};

}  // namespace tapestra::app
