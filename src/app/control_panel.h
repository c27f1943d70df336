#pragma once
// The control panel on the right of the main window: the command buttons, the two options,
// the slow-down field, the statistics labels, the style samples and the cell-size group, each
// at its place. It holds widgets only; the buttons trigger the window's actions and the
// window writes the labels.

#include <QFrame>

#include "app/command_state.h"
#include "render/engine_host.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tapestra::app {

class UpDown;

inline constexpr int kPanelWidth = 119;

class ControlPanel : public QFrame {
  Q_OBJECT
 public:
  explicit ControlPanel(QWidget* window);

  // The button that runs `command`, or none.
  QPushButton* button(Command command) const;
  // The label a playback writes.
  QLabel* label(render::Label which) const;
  // The steppers and their labels show a cell size.
  void showCellSize(int width, int height);

  // Controls, named as their objectName.
  QLabel* modeLabel = nullptr;
  QPushButton* fileButton = nullptr;
  QPushButton* previewButton = nullptr;
  QPushButton* playButton = nullptr;
  QCheckBox* playSaveBox = nullptr;
  QCheckBox* stopAtNewPageBox = nullptr;
  QPushButton* saveButton = nullptr;
  QLabel* helpLabel = nullptr;
  QPushButton* fontButton = nullptr;
  QPushButton* printButton = nullptr;
  QSpinBox* slowDownField = nullptr;
  QLabel* charLabel = nullptr;
  QLabel* escLabel = nullptr;
  QLabel* styleLabel = nullptr;
  QLabel* boldSample = nullptr;
  QLabel* underlineSample = nullptr;
  QLabel* inverseSample = nullptr;
  QLabel* percentLabel = nullptr;
  QLabel* resizeFontLabel = nullptr;
  QFrame* cellSizeFrame = nullptr;
  UpDown* cellWidthStepper = nullptr;
  QLabel* cellWidthLabel = nullptr;
  UpDown* cellHeightStepper = nullptr;
  QLabel* cellHeightLabel = nullptr;
  QPushButton* setButton = nullptr;
  QPushButton* resetButton = nullptr;

 private:
  // The labels of the steppers follow either arrow.
  void showSteppedSize();
};

}  // namespace tapestra::app
