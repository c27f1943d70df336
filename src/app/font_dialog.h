#pragma once
// The font dialog: the bitmap console fonts (the built-in one and those of the system's console
// font folder) and the system's fonts, with style, size, colour, effects and script.

#include <QDialog>
#include <QStringList>

#include "app/font_choice.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace tapestra::app {

// Folder of the Linux console fonts (PSF), from the console-data package.
inline constexpr const char* kConsoleFontFolder = "/usr/share/consolefonts";

// The console font files of a folder, sorted by name.
QStringList consoleFontFiles(const QString& folder = kConsoleFontFolder);

class FontDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FontDialog(const FontChoice& current, QWidget* parent = nullptr,
                      const QString& consoleFolder = kConsoleFontFolder);

  FontChoice choice() const;

  // For tests: selects a face by its shown name; false when there is none.
  bool selectFace(const QString& name);

 private:
  void fillFaces();
  void updateControls();

  QString consoleFolder_;
  QListWidget* faces_;
  QComboBox* script_;
  QComboBox* style_;
  QSpinBox* size_;
  QCheckBox* underline_;
  QCheckBox* strikeOut_;
  QComboBox* color_;
  QLabel* sample_;
};

}  // namespace tapestra::app
