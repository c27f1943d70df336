/*
 * Builds a fixed-size form by hand and keeps it in step with a PrintSizeModel. User input goes
 * through run(), which calls the model, catches its errors and then copies the model's state back
 * with showModel(). The two inch fields have two stages: typing only stores the text, and
 * eventFilter() commits it on Enter or when the focus leaves. setPicture() replaces the model, so
 * initialise() has to come after it to act on the new picture. Printing hands the stored picture
 * and the model to print::runPrintJob.
 */
#include "app/print_dialog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QScreen>
#include <QSignalBlocker>
#include <exception>

#include "app/bitmap_image.h"
#include "app/local_path.h"
#include "app/qt_print_choice.h"
#include "print/print_destination.h"
#include "print/print_error.h"

namespace tapestra::app {

using print::Field;

// The table is built on the first call and returned by reference, so an entry replaced by a caller
// stays replaced for later calls.
PrintDialogServices& printDialogServices() {
  static PrintDialogServices services{
      [](QWidget* parent, const QString& message) {
        QMessageBox::critical(parent, QStringLiteral("Tapestra"), message);
      },
      [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
      },
      [](QPrinter& printer, QWidget* parent) {
        QPageSetupDialog dialog(&printer, parent);
        dialog.exec();
      },
      printerResolutions,
  };
  return services;
}

namespace {

// Sized in pixels, not points, because the form's geometry is in fixed pixels and would not grow
// with the screen's resolution setting.
QFont formFont(int pixelHeight, bool bold = false, bool underline = false) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

QFrame* panel(QWidget* parent, const char* name, QRect geometry) {
  auto* p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setFrameShape(QFrame::StyledPanel);
  p->setGeometry(geometry);
  return p;
}

QLabel* label(QWidget* parent, const char* name, int x, int y, const QString& text,
              const QFont* font = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  // The font has to be set before adjustSize(), which measures the text with it.
  if (font) l->setFont(*font);
  l->move(x, y);
  l->adjustSize();
  return l;
}

QPushButton* button(QWidget* parent, const char* name, int x, int y, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, 75, 25);
  // No default button: Enter in a size field commits the field and nothing else.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

QLineEdit* edit(QWidget* parent, const char* name, QRect geometry) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(geometry);
  return e;
}

// The printer's own resolutions first, so that the one that prints at the dialog's inches is
// at hand; then the usual items.
QComboBox* resolutionList(QWidget* parent, const char* name, QRect geometry,
                          const QList<int>& supported) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setGeometry(geometry);
  // Editable, so that a resolution outside the list can be typed. NoInsert keeps typed text from
  // becoming an item, and without a completer the text is not extended while the user types.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setCompleter(nullptr);
  for (int dpi : supported) {
    // Zero, negative and repeated values are dropped: a printer reporting 600, 600, 0 adds the
    // single item 600.
    if (dpi > 0 && c->findText(QString::number(dpi)) < 0) c->addItem(QString::number(dpi));
  }
  for (const char* item : print::kResolutionItems) {
    if (c->findText(QString::fromLatin1(item)) < 0) c->addItem(QString::fromLatin1(item));
  }
  // Adding the first item selects it, and clearing the index clears the edit text, so the initial
  // resolution is written last.
  c->setCurrentIndex(-1);
  c->setEditText(QString::fromLatin1(print::kInitialResolution));
  return c;
}

// An equal text is left alone, because setText() moves the cursor to the end, which would disturb
// someone typing in the middle of the field.
void showText(QLineEdit* e, const std::string& text) {
  const QString q = QString::fromStdString(text);
  if (e->text() == q) return;
  const QSignalBlocker block(e);
  e->setText(q);
}

}  // namespace

// The controls come first, then the model, then the event filters and connections: the handlers
// dereference model_ without a check, so it has to exist before the first of them can run.
PrintDialog::PrintDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Prn"));
  setWindowTitle(QStringLiteral("Print Dialog"));
  setFont(formFont(13));
  setFixedSize(379, 384);
  setSizeGripEnabled(false);

  previewPanel = panel(this, "previewPanel", {0, 0, 264, 287});
  previewPanel->setAutoFillBackground(true);
  QPalette black = previewPanel->palette();
  black.setColor(QPalette::Window, Qt::black);
  previewPanel->setPalette(black);
  preview = new QLabel(previewPanel);
  preview->setObjectName(QStringLiteral("preview"));
  // The label stretches the pixmap to its own size, so showModel() changes the preview's
  // proportions just by setting the label's geometry.
  preview->setScaledContents(true);
  preview->setGeometry(8, 8, 249, 265);
  hiddenPicture = new QLabel(this);
  hiddenPicture->setObjectName(QStringLiteral("hiddenPicture"));
  hiddenPicture->setGeometry(0, 0, 280, 290);
  hiddenPicture->hide();

  buttonPanel = panel(this, "buttonPanel", {264, 0, 115, 287});
  printButton = button(buttonPanel, "printButton", 16, 8, QStringLiteral("Print"));
  setupButton = button(buttonPanel, "setupButton", 16, 40, QStringLiteral("Setup"));
  exitButton = button(buttonPanel, "exitButton", 16, 72, QStringLiteral("Exit"));
  const QFont heading = formFont(12, true, true);
  printSizeHeading =
      label(buttonPanel, "printSizeHeading", 16, 112, QStringLiteral("Druckgroeße"), &heading);
  widthCentimetresLabel = label(buttonPanel, "widthCentimetresLabel", 16, 136, QString());
  heightCentimetresLabel = label(buttonPanel, "heightCentimetresLabel", 16, 160, QString());
  resetButton = button(buttonPanel, "resetButton", 16, 184, QStringLiteral("Reset"));
  maxBox = new QCheckBox(QStringLiteral("Max"), buttonPanel);
  maxBox->setObjectName(QStringLiteral("maxBox"));
  maxBox->setGeometry(16, 232, 90, 17);
  centerBox = new QCheckBox(QStringLiteral("Center"), buttonPanel);
  centerBox->setObjectName(QStringLiteral("centerBox"));
  centerBox->setGeometry(16, 256, 90, 17);
  // Checked before the toggled handler is connected further down, while model_ is still null.
  centerBox->setChecked(true);

  sizePanel = panel(this, "sizePanel", {0, 287, 379, 97});
  printSizeTitle = label(sizePanel, "printSizeTitle", 16, 8, QStringLiteral("Print Size:(inch)"));
  imageSizeTitle = label(sizePanel, "imageSizeTitle", 128, 8, QStringLiteral("Image Size:(pix)"));
  resolutionTitle =
      label(sizePanel, "resolutionTitle", 240, 8, QStringLiteral("Resolution:(pix/inch)"));
  const QFont rowTitle = formFont(17, true);
  const QFont bold = formFont(13, true);
  xTitle = label(sizePanel, "xTitle", 8, 35, QStringLiteral("X:"), &rowTitle);
  yTitle = label(sizePanel, "yTitle", 8, 67, QStringLiteral("Y:"), &rowTitle);
  widthInchesEdit = edit(sizePanel, "widthInchesEdit", {32, 32, 81, 24});
  heightInchesEdit = edit(sizePanel, "heightInchesEdit", {32, 64, 81, 24});
  xEqualsLabel = label(sizePanel, "xEqualsLabel", 120, 35, QStringLiteral("="), &bold);
  yEqualsLabel = label(sizePanel, "yEqualsLabel", 120, 67, QStringLiteral("="), &bold);
  widthPixelsEdit = edit(sizePanel, "widthPixelsEdit", {144, 32, 89, 24});
  heightPixelsEdit = edit(sizePanel, "heightPixelsEdit", {144, 64, 89, 24});
  // Output only: showModel() fills the pixel fields and no handler reads them. Being disabled
  // themselves, they stay so when showModel() enables the whole panel again.
  widthPixelsEdit->setEnabled(false);
  heightPixelsEdit->setEnabled(false);
  xTimesLabel = label(sizePanel, "xTimesLabel", 240, 35, QStringLiteral("x"), &bold);
  yTimesLabel = label(sizePanel, "yTimesLabel", 240, 67, QStringLiteral("x"), &bold);
  // An empty function is allowed here and leaves just the usual items. The printer is asked once
  // per dialog, so the lists do not change after Setup.
  const auto& askResolutions = printDialogServices().supportedResolutions;
  const QList<int> supported = askResolutions ? askResolutions(currentPrinter()) : QList<int>();
  resolutionXList = resolutionList(sizePanel, "resolutionXList", {264, 32, 89, 24}, supported);
  resolutionYList = resolutionList(sizePanel, "resolutionYList", {264, 64, 89, 24}, supported);

  // Panels in the order previewPanel, sizePanel, buttonPanel; the disabled edits are skipped by Qt
  // itself.
  QWidget* order[] = {widthPixelsEdit, heightPixelsEdit, resolutionXList, resolutionYList,
                      widthInchesEdit, heightInchesEdit, printButton,     setupButton,
                      exitButton,      centerBox,        resetButton,     maxBox};
  // Links each control to its successor: twelve controls make eleven pairs, and the bound i + 1
  // keeps order[i + 1] inside the array.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  // The dialog opens on the first control of that order that takes the focus.
  resolutionXList->setFocus();

  // A placeholder of empty size, so that the handlers have a model before a picture arrives. It
  // also carries the locale's decimal separator, which setPicture() takes over into the next
  // model.
  model_ = std::make_unique<print::PrintSizeModel>(Size{}, QLocale().decimalPoint().toStdString());

  // The filter sees Enter and the loss of focus, where the value is committed. The textEdited
  // handlers below only store what is typed, so a half-typed number is not committed at each key.
  widthInchesEdit->installEventFilter(this);
  heightInchesEdit->installEventFilter(this);
  connect(widthInchesEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
    run([&] { model_->setText(Field::WidthInches, t.toStdString()); });
  });
  connect(heightInchesEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
    run([&] { model_->setText(Field::HeightInches, t.toStdString()); });
  });
  // Wires one resolution list to its field and its change handler. The text is stored first
  // because the change handler takes no argument and can learn of the new text only from the
  // model.
  const auto wireList = [this](QComboBox* list, Field field,
                               void (print::PrintSizeModel::*change)()) {
    const auto changed = [this, field, change](const QString& t) {
      run([&] {
        model_->setText(field, t.toStdString());
        ((*model_).*change)();
      });
    };
    // textEdited reports typing only, so the text that showModel() writes does not come back as a
    // change.
    connect(list->lineEdit(), &QLineEdit::textEdited, this, changed);
    // A pick from the list. The list also reports its own text as picked when the focus leaves
    // it on the text of an item; that changes nothing and is no change event.
    connect(list, &QComboBox::activated, this, [this, list, field, changed](int index) {
      if (list->itemText(index).toStdString() != model_->text(field))
        changed(list->itemText(index));
    });
  };
  wireList(resolutionXList, Field::ResolutionX, &print::PrintSizeModel::resolutionXChanged);
  wireList(resolutionYList, Field::ResolutionY, &print::PrintSizeModel::resolutionYChanged);
  // clicked, unlike toggled, is not sent when code sets the box. The new state is stored before
  // maxClicked() so that the handler works with it.
  connect(maxBox, &QCheckBox::clicked, this, [this](bool checked) {
    run([&] {
      model_->setMaxChecked(checked);
      model_->maxClicked();
    });
  });
  // Goes past run(), so the form is not refreshed: the box already shows its new state.
  connect(centerBox, &QCheckBox::toggled, this,
          [this](bool checked) { model_->setCenterChecked(checked); });
  connect(printButton, &QPushButton::clicked, this, [this] { printClicked(); });
  connect(setupButton, &QPushButton::clicked, this, [this] { setupClicked(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { exitClicked(); });
  connect(resetButton, &QPushButton::clicked, this, [this] { initialise(); });
}

PrintDialog::~PrintDialog() {
  // Hiding the dialog on destruction moves the focus, which must not reach the model any more.
  widthInchesEdit->removeEventFilter(this);
  heightInchesEdit->removeEventFilter(this);
  // The child controls outlive model_: members are destroyed first, and the base class deletes the
  // children afterwards. A signal sent in between would reach a handler whose model is gone.
  for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

// Centring has to come before the base call, since QDialog places an unmoved dialog over its
// parent. move() sets WA_Moved, so a later show keeps the position. On a 1920 x 1040 area at the
// origin the centres are (959, 519) and (189, 191), which puts the dialog at (770, 328).
void PrintDialog::setVisible(bool visible) {
  if (visible && !testAttribute(Qt::WA_Moved)) {
    const QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
    if (s) move(s->availableGeometry().center() - rect().center());
  }
  QDialog::setVisible(visible);
}

void PrintDialog::setJobTitle(const QString& title) {
  jobTitle_ = title;
}

// Keeps its own copy for the print job, so the caller's bitmap need not outlive this call. The
// pixmaps are for display; printClicked() prints picture_. Sizes typed for an earlier picture go
// with the old model.
void PrintDialog::setPicture(const Bitmap& picture) {
  picture_ = picture;
  const QPixmap pixmap = QPixmap::fromImage(toImage(picture_));
  hiddenPicture->setPixmap(pixmap);
  hiddenPicture->resize(pixmap.size());
  preview->setPixmap(pixmap);
  // A fresh model for this picture, with the form's initial states.
  model_ = std::make_unique<print::PrintSizeModel>(picture_.size(), model_->separator());
  // The check boxes survive the change of model, so their states are copied over. Only the flags
  // are set here; maxClicked() does not run.
  model_->setMaxChecked(maxBox->isChecked());
  model_->setCenterChecked(centerBox->isChecked());
  showModel();
}

void PrintDialog::initialise() {
  run([this] { model_->initialise(); });
}

// The form is refreshed before the error box opens, so behind the box it shows the state the model
// was left in. Exceptions not derived from std::exception pass through, and then nothing is
// refreshed.
void PrintDialog::run(const std::function<void()>& handler) {
  QString error;
  try {
    handler();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  showModel();
  // isNull() rather than isEmpty(): an exception with an empty message still opens the box.
  if (!error.isNull()) printDialogServices().showError(this, error);
}

// Copies one way, from the model to the controls, and does not trigger the change handlers, so it
// can run after any of them without a loop.
void PrintDialog::showModel() {
  const print::PrintSizeModel& m = *model_;
  showText(widthPixelsEdit, m.text(Field::WidthPixels));
  showText(heightPixelsEdit, m.text(Field::HeightPixels));
  showText(widthInchesEdit, m.text(Field::WidthInches));
  showText(heightInchesEdit, m.text(Field::HeightInches));
  for (auto [list, field] :
       {std::pair{resolutionXList, Field::ResolutionX}, {resolutionYList, Field::ResolutionY}}) {
    const QString q = QString::fromStdString(m.text(field));
    // Like showText(), leaves an equal text alone to keep the cursor of a list that is being typed
    // in.
    if (list->currentText() != q) {
      const QSignalBlocker block(list);
      list->setEditText(q);
    }
  }
  widthCentimetresLabel->setText(QString::fromStdString(m.text(Field::WidthCentimetres)));
  // A label does not resize itself outside a layout, so a longer number would be cut off without
  // this.
  widthCentimetresLabel->adjustSize();
  heightCentimetresLabel->setText(QString::fromStdString(m.text(Field::HeightCentimetres)));
  heightCentimetresLabel->adjustSize();
  preview->setGeometry(8, 8, m.previewSize().width, m.previewSize().height);
  // Disabling the panel disables all the size and resolution fields in it at once. Max and Reset
  // sit in buttonPanel and stay usable, so the user can get back from this state.
  sizePanel->setEnabled(m.sizeFieldsEnabled());
}

// Only observes: the event always goes on to the base class, so the fields keep their normal
// handling of keys and focus.
bool PrintDialog::eventFilter(QObject* watched, QEvent* event) {
  const bool width = watched == widthInchesEdit;
  if (watched == widthInchesEdit || watched == heightInchesEdit) {
    if (event->type() == QEvent::FocusOut) {
      // Focus moving to another control of the form; not the window losing activation (an
      // error box opening, for one).
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        // Commits even if the text has not changed since the last commit; run() then shows the
        // result or the error.
        run([&] { width ? model_->commitWidth() : model_->commitHeight(); });
      }
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Return and the keypad's Enter are different keys in Qt; both reach the model as '\r'.
        run([&] { width ? model_->widthKeyPressed('\r') : model_->heightKeyPressed('\r'); });
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The dialog stays open when the printer choice is cancelled or an exception is thrown, so the
// user can try again. It closes once runPrintJob() has returned, even if the job reports a
// failure.
void PrintDialog::printClicked() {
  QPrinter& printer = currentPrinter();
  if (!printDialogServices().choosePrinter(printer, this)) return;
  QString status;
  try {
    // Read afresh for this job: nothing of an earlier job's resolution or page stays.
    print::PrintChoice choice = printChoiceFor(printer, jobTitle_);
    // The ended page goes out also after an error, as a printer would have received it.
    choice.deliverFailedPage = true;
    const print::PrintOutcome outcome = print::runPrintJob(picture_, *model_, choice);
    // The outcome may hold no job, so that is tested before the job is asked for its state. The
    // message is kept until after the try block.
    if (outcome.job && outcome.job->failed())
      status = QString::fromStdString(outcome.job->describe());
  } catch (const std::exception& e) {
    printDialogServices().showError(this, QString::fromUtf8(e.what()));
    return;
  }
  // The job was sent: the dialog closes, and a job that cannot go on says so.
  if (!status.isEmpty()) printDialogServices().showError(this, status);
  accept();
}

// Touches neither the model nor the size fields, so nothing is refreshed afterwards.
void PrintDialog::setupClicked() {
  printDialogServices().setupPrinter(currentPrinter(), this);
}

void PrintDialog::exitClicked() {
  reject();
}

}  // namespace tapestra::app
