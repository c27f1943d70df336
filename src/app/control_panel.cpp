/*
 * Builds the panel's widgets at fixed pixel places and lets the window find them by command or by
 * playback label. The constructor makes them all as children of the panel, so Qt deletes them with
 * it, and the pointers stay valid as long as the panel does. After that the cell-size group is the
 * one part that changes here: showCellSize() sets steppers and labels from outside, while a click
 * on a stepper comes back through its stepped signal to showSteppedSize().
 */
#include "app/control_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <algorithm>
#include <optional>

#include "app/button_icons.h"
#include "app/caption_fit.h"
#include "app/up_down.h"
#include "app/widget_style.h"
#include "render/engine.h"

namespace tapestra::app {

namespace {

// The slow-down field holds 0 to 10000, but while it is being edited it also keeps a typed
// negative number: a playback started from the keyboard then runs without any delay. Leaving
// the field brings back its last value in range.
class SlowDownField : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  // Intermediate lets the text stay in the field without counting as a finished value. A lone "-"
  // and "-250" match; "-123456" has six digits, falls through to QSpinBox and is refused there,
  // since the range starts at 0.
  QValidator::State validate(QString& input, int& pos) const override {
    static const QRegularExpression negative(QStringLiteral("^-[0-9]{0,5}$"));
    if (negative.match(input).hasMatch()) return QValidator::Intermediate;
    return QSpinBox::validate(input, pos);
  }
};

}  // namespace

ControlPanel::ControlPanel(QWidget* window) : QFrame(window) {
  setObjectName("controlPanel");
  setFrameShape(QFrame::NoFrame);
  fillBackground(this, Qt::white);
  // Set before any child exists: the labels inherit this font, and adjustSize() in addLabel
  // measures their text with it.
  setFont(pixelFont("Courier New", 13));

  // The size is fixed to the text given here and does not follow later setText() calls, so labels
  // that receive longer text are widened further down.
  auto addLabel = [this](const char* name, const QString& text, int x, int y) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  auto addButton = [this](const char* name, const QString& text, int x, int y,
                          std::optional<ButtonIcon> icon) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    if (icon) {
      b->setIcon(buttonIcon(*icon));
      b->setGeometry(x, y, 89, 25);
    } else {
      b->setGeometry(x, y, 81, 25);
    }
    return b;
  };

  modeLabel = addLabel("modeLabel", render::kModeReady, 8, 8);
  {
    QPalette inverse = modeLabel->palette();
    inverse.setColor(QPalette::Window, Qt::black);
    inverse.setColor(QPalette::WindowText, Qt::white);
    modeLabel->setPalette(inverse);
    // A label normally lets its parent show through; without its own fill the white text would
    // stand on the white panel.
    modeLabel->setAutoFillBackground(true);
  }
  fileButton = addButton("fileButton", "File ", 16, 40, ButtonIcon::File);
  previewButton = addButton("previewButton", "GIFpv", 16, 72, ButtonIcon::Preview);
  previewButton->setToolTip("Open file ANSI with Preview");
  playButton = addButton("playButton", "Play ", 16, 104, ButtonIcon::Play);
  playSaveBox = new QCheckBox("Play+Save", this);
  playSaveBox->setObjectName("playSaveBox");
  playSaveBox->setGeometry(16, 136, 97, 17);
  stopAtNewPageBox = new QCheckBox("Stop@newPage", this);
  stopAtNewPageBox->setObjectName("stopAtNewPageBox");
  // Font and geometry come before fitCaption(), which measures with both. Here it first widens the
  // box from 101 to 103 pixels, so that 16 + 103 reaches kPanelWidth (119), and then tightens the
  // letters if needed.
  stopAtNewPageBox->setFont(pixelFont("Courier New", 12));
  stopAtNewPageBox->setGeometry(16, 152, 101, 17);
  fitCaption(*stopAtNewPageBox, kPanelWidth);
  saveButton = addButton("saveButton", "Save ", 16, 176, ButtonIcon::Save);
  helpLabel = addLabel("helpLabel", "H = HELP", 32, 208);
  fontButton = addButton("fontButton", "Font ", 16, 224, ButtonIcon::Font);
  printButton = addButton("printButton", "Print", 16, 256, ButtonIcon::Print);
  slowDownField = new SlowDownField(this);
  slowDownField->setObjectName("slowDownField");
  slowDownField->setRange(0, 10000);
  slowDownField->setValue(0);
  slowDownField->setToolTip("SlowDown");
  slowDownField->setGeometry(16, 288, 89, 22);
  charLabel = addLabel("charLabel", "Char:", 16, 320);
  escLabel = addLabel("escLabel", "ESC :", 16, 336);
  styleLabel = addLabel("styleLabel", "Style:", 16, 352);
  const QFont terminal = pixelFont("Terminal", 13);
  boldSample = addLabel("boldSample", "A", 72, 352);
  underlineSample = addLabel("underlineSample", "A", 88, 352);
  inverseSample = addLabel("inverseSample", "A", 104, 352);
  for (QLabel* sample : {boldSample, underlineSample, inverseSample}) sample->setFont(terminal);
  {
    // Each sample starts from a fresh copy of the plain font, so that the underlined one does not
    // turn bold as well.
    QFont bold = terminal;
    bold.setBold(true);
    boldSample->setFont(bold);
    QFont underline = terminal;
    underline.setUnderline(true);
    underlineSample->setFont(underline);
  }
  fillBackground(inverseSample, Qt::white);
  percentLabel = addLabel("percentLabel", "", 16, 368);
  // The label starts empty, so its measured width says nothing about the text a playback will
  // write.
  percentLabel->resize(100, percentLabel->height());
  resizeFontLabel = addLabel("resizeFontLabel", "ResizeFont", 8, 400);
  cellSizeFrame = new QFrame(this);
  cellSizeFrame->setObjectName("cellSizeFrame");
  cellSizeFrame->setFrameShape(QFrame::Box);
  cellSizeFrame->setFrameShadow(QFrame::Sunken);
  cellSizeFrame->setGeometry(8, 408, 105, 137);
  // The frame's top edge at y 408 runs through the "ResizeFont" caption, which begins at y 400 and
  // was created earlier; without lower() the frame would lie over it.
  cellSizeFrame->lower();
  cellWidthStepper = new UpDown(this);
  cellWidthStepper->setObjectName("cellWidthStepper");
  cellWidthStepper->setToolTip("width");
  cellWidthStepper->setGeometry(16, 432, 40, 17);
  cellWidthLabel = addLabel("cellWidthLabel", "lw", 64, 432);
  cellHeightStepper = new UpDown(this);
  cellHeightStepper->setObjectName("cellHeightStepper");
  cellHeightStepper->setToolTip("height");
  cellHeightStepper->setGeometry(16, 456, 40, 17);
  cellHeightLabel = addLabel("cellHeightLabel", "lh", 63, 456);
  connect(cellWidthStepper, &UpDown::stepped, this, &ControlPanel::showSteppedSize);
  connect(cellHeightStepper, &UpDown::stepped, this, &ControlPanel::showSteppedSize);
  setButton = addButton("setButton", "Set", 16, 480, std::nullopt);
  resetButton = addButton("resetButton", "Reset", 16, 512, std::nullopt);
  // Room for the numbers written later. The max() keeps a label that already measured wider than
  // 96 from being cut.
  for (QLabel* l : {charLabel, escLabel, cellWidthLabel, cellHeightLabel})
    l->resize(std::max(l->width(), 96), l->height());
  modeLabel->resize(std::max(modeLabel->width(), 103), modeLabel->height());
}

// Commands without a button, such as Help or Record, give null, so a caller that loops over the
// commands has to test the result.
QPushButton* ControlPanel::button(Command command) const {
  switch (command) {
    case Command::File:
      return fileButton;
    case Command::Preview:
      return previewButton;
    case Command::Play:
      return playButton;
    case Command::Save:
      return saveButton;
    case Command::Font:
      return fontButton;
    case Command::Print:
      return printButton;
    case Command::Set:
      return setButton;
    case Command::Reset:
      return resetButton;
    default:
      return nullptr;
  }
}

QLabel* ControlPanel::label(render::Label which) const {
  switch (which) {
    case render::Label::Mode:
      return modeLabel;
    case render::Label::Characters:
      return charLabel;
    case render::Label::Escapes:
      return escLabel;
    case render::Label::Percent:
      return percentLabel;
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new label is not handled.
  return modeLabel;
}

// Writes the label texts itself, from the arguments, and so does not rely on setPosition() to emit
// stepped.
void ControlPanel::showCellSize(int width, int height) {
  cellWidthStepper->setPosition(width);
  cellWidthLabel->setText(QString::number(width));
  cellHeightStepper->setPosition(height);
  cellHeightLabel->setText(QString::number(height));
}

// Refreshes both texts whichever stepper moved. Only the display changes here; the engine's cell
// size is not touched.
void ControlPanel::showSteppedSize() {
  cellWidthLabel->setText(QString::number(cellWidthStepper->position()));
  cellHeightLabel->setText(QString::number(cellHeightStepper->position()));
}

}  // namespace tapestra::app
