/*
 * Lays out the form of TPrn at fixed pixel positions and connects it to a PrintSizeModel. Edit3
 * and Edit4 take the print size, ComboBox1 and ComboBox2 the resolution, and Edit1, Edit2, Label10
 * and Label11 only show results. A handler passes the input to the model inside run(), and
 * showModel() then writes the model's texts back. A new picture means a new model, so FormCreate()
 * has to be called after setPicture().
 */
#include "app/prn_dialog.h"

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

// One table for all callers, created on first use. Callers get a reference, so assigning to a
// member changes what every later dialog uses.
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

// A pixel height keeps the text in proportion to the controls, whose positions are also fixed in
// pixels.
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
  // Comes before adjustSize(), because the label's size follows from its font. Without a font of
  // its own the label takes the one of its parent.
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
  // The user may type any resolution. NoInsert keeps what is typed out of the item list, and
  // removing the completer stops Qt from completing 30 to 300, for example.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setCompleter(nullptr);
  for (int dpi : supported) {
    // Takes each positive value once: 300, 600, 300 gives the items 300 and 600. The usual items
    // below are checked against these in the same way.
    if (dpi > 0 && c->findText(QString::number(dpi)) < 0) c->addItem(QString::number(dpi));
  }
  for (const char* item : print::kResolutionItems) {
    if (c->findText(QString::fromLatin1(item)) < 0) c->addItem(QString::fromLatin1(item));
  }
  // The first added item became the current one by itself. Deselecting it also empties the edit
  // field, so the initial text has to be set after this.
  c->setCurrentIndex(-1);
  c->setEditText(QString::fromLatin1(print::kInitialResolution));
  return c;
}

// Called after every handler, also while the user types in this very field; rewriting the same
// text would throw the cursor to the end.
void showText(QLineEdit* e, const std::string& text) {
  const QString q = QString::fromStdString(text);
  if (e->text() == q) return;
  const QSignalBlocker block(e);
  e->setText(q);
}

}  // namespace

// Order matters here: handlers use model_ unchecked, so the filters and connections are made only
// after the model exists.
TPrn::TPrn(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Prn"));
  setWindowTitle(QStringLiteral("Print Dialog"));
  setFont(formFont(13));
  setFixedSize(379, 384);
  setSizeGripEnabled(false);

  Panel1 = panel(this, "Panel1", {0, 0, 264, 287});
  Panel1->setAutoFillBackground(true);
  QPalette black = Panel1->palette();
  black.setColor(QPalette::Window, Qt::black);
  Panel1->setPalette(black);
  Image = new QLabel(Panel1);
  Image->setObjectName(QStringLiteral("Image"));
  // Lets showModel() stretch the picture by resizing the label, without scaling the pixmap itself.
  Image->setScaledContents(true);
  Image->setGeometry(8, 8, 249, 265);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 280, 290);
  Image1->hide();

  Panel3 = panel(this, "Panel3", {264, 0, 115, 287});
  Button1 = button(Panel3, "Button1", 16, 8, QStringLiteral("Print"));
  Button2 = button(Panel3, "Button2", 16, 40, QStringLiteral("Setup"));
  Button3 = button(Panel3, "Button3", 16, 72, QStringLiteral("Exit"));
  const QFont heading = formFont(12, true, true);
  Label12 = label(Panel3, "Label12", 16, 112, QStringLiteral("Druckgroeße"), &heading);
  Label10 = label(Panel3, "Label10", 16, 136, QString());
  Label11 = label(Panel3, "Label11", 16, 160, QString());
  Button5 = button(Panel3, "Button5", 16, 184, QStringLiteral("Reset"));
  CheckBox1 = new QCheckBox(QStringLiteral("Max"), Panel3);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(16, 232, 90, 17);
  CheckBox2 = new QCheckBox(QStringLiteral("Center"), Panel3);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox2->setGeometry(16, 256, 90, 17);
  // Set while nothing is connected yet; the toggled handler would find no model at this point.
  CheckBox2->setChecked(true);

  Panel2 = panel(this, "Panel2", {0, 287, 379, 97});
  Label1 = label(Panel2, "Label1", 16, 8, QStringLiteral("Print Size:(inch)"));
  Label2 = label(Panel2, "Label2", 128, 8, QStringLiteral("Image Size:(pix)"));
  Label3 = label(Panel2, "Label3", 240, 8, QStringLiteral("Resolution:(pix/inch)"));
  const QFont rowTitle = formFont(17, true);
  const QFont bold = formFont(13, true);
  Label4 = label(Panel2, "Label4", 8, 35, QStringLiteral("X:"), &rowTitle);
  Label5 = label(Panel2, "Label5", 8, 67, QStringLiteral("Y:"), &rowTitle);
  Edit3 = edit(Panel2, "Edit3", {32, 32, 81, 24});
  Edit4 = edit(Panel2, "Edit4", {32, 64, 81, 24});
  Label6 = label(Panel2, "Label6", 120, 35, QStringLiteral("="), &bold);
  Label7 = label(Panel2, "Label7", 120, 67, QStringLiteral("="), &bold);
  Edit1 = edit(Panel2, "Edit1", {144, 32, 89, 24});
  Edit2 = edit(Panel2, "Edit2", {144, 64, 89, 24});
  // These two show the size in pixels and take no input. Their own disabled state remains when
  // Panel2 is enabled again.
  Edit1->setEnabled(false);
  Edit2->setEnabled(false);
  Label8 = label(Panel2, "Label8", 240, 35, QStringLiteral("x"), &bold);
  Label9 = label(Panel2, "Label9", 240, 67, QStringLiteral("x"), &bold);
  // The service may be left empty, which gives an empty list and so only the usual resolutions. It
  // is asked during construction only.
  const auto& askResolutions = printDialogServices().supportedResolutions;
  const QList<int> supported = askResolutions ? askResolutions(currentPrinter()) : QList<int>();
  ComboBox1 = resolutionList(Panel2, "ComboBox1", {264, 32, 89, 24}, supported);
  ComboBox2 = resolutionList(Panel2, "ComboBox2", {264, 64, 89, 24}, supported);

  // Panels in the order Panel1, Panel2, Panel3; the disabled edits are skipped by Qt itself.
  QWidget* order[] = {Edit1,   Edit2,   ComboBox1, ComboBox2, Edit3,   Edit4,
                      Button1, Button2, Button3,   CheckBox2, Button5, CheckBox1};
  // Sets the order pair by pair, Edit1 to Edit2, Edit2 to ComboBox1 and so on; the last control
  // has no successor, hence the bound i + 1.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  // The dialog opens on the first control of that order that takes the focus.
  ComboBox1->setFocus();

  // Stands in until setPicture() makes the real one. setPicture() reads the decimal separator from
  // it, so it may not be left null.
  model_ = std::make_unique<print::PrintSizeModel>(Size{}, QLocale().decimalPoint().toStdString());

  // Typing in these fields is stored by the textEdited handlers; the filter adds the commit on
  // Enter and on leaving the field.
  Edit3->installEventFilter(this);
  Edit4->installEventFilter(this);
  connect(Edit3, &QLineEdit::textEdited, this, [this](const QString& t) {
    run([&] { model_->setText(Field::Edit3, t.toStdString()); });
  });
  connect(Edit4, &QLineEdit::textEdited, this, [this](const QString& t) {
    run([&] { model_->setText(Field::Edit4, t.toStdString()); });
  });
  // Used for both lists, with the model's change method passed as a member pointer. setText() has
  // to precede that call, which gets no text of its own.
  const auto wireList = [this](QComboBox* list, Field field,
                               void (print::PrintSizeModel::*change)()) {
    const auto changed = [this, field, change](const QString& t) {
      run([&] {
        model_->setText(field, t.toStdString());
        ((*model_).*change)();
      });
    };
    // Sent for the user's typing but not for setEditText(), so a refresh by showModel() does not
    // start another change.
    connect(list->lineEdit(), &QLineEdit::textEdited, this, changed);
    // A pick from the list. The list also reports its own text as picked when the focus leaves
    // it on the text of an item; that changes nothing and is no change event.
    connect(list, &QComboBox::activated, this, [this, list, field, changed](int index) {
      if (list->itemText(index).toStdString() != model_->text(field))
        changed(list->itemText(index));
    });
  };
  wireList(ComboBox1, Field::ComboBox1, &print::PrintSizeModel::ComboBox1Change);
  wireList(ComboBox2, Field::ComboBox2, &print::PrintSizeModel::ComboBox2Change);
  // clicked is sent for the user's click and not for setChecked() in code. CheckBox1Click() takes
  // no state, so the model is told first.
  connect(CheckBox1, &QCheckBox::clicked, this, [this](bool checked) {
    run([&] {
      model_->setMaxChecked(checked);
      model_->CheckBox1Click();
    });
  });
  // Stores the flag without run(), as no other control is refreshed for it.
  connect(CheckBox2, &QCheckBox::toggled, this,
          [this](bool checked) { model_->setCenterChecked(checked); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { FormCreate(); });
}

TPrn::~TPrn() {
  // Hiding the dialog on destruction moves the focus, which must not reach the model any more.
  Edit3->removeEventFilter(this);
  Edit4->removeEventFilter(this);
  // model_ is destroyed before the base class deletes the child controls, so none of them may
  // still be connected to a handler of this object.
  for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

// Centres the dialog on its parent's screen the first time it is shown. This has to happen before
// the base call, which would otherwise place it relative to the parent. move() marks the window as
// moved, so a dialog shown again stays where the user left it.
void TPrn::setVisible(bool visible) {
  if (visible && !testAttribute(Qt::WA_Moved)) {
    const QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
    if (s) move(s->availableGeometry().center() - rect().center());
  }
  QDialog::setVisible(visible);
}

void TPrn::setJobTitle(const QString& title) {
  jobTitle_ = title;
}

// The copy in picture_ is what Button1Click() prints; Image and Image1 only display a pixmap made
// from it. The old model and the sizes entered in it are dropped.
void TPrn::setPicture(const Bitmap& picture) {
  picture_ = picture;
  const QPixmap pixmap = QPixmap::fromImage(toImage(picture_));
  Image1->setPixmap(pixmap);
  Image1->resize(pixmap.size());
  Image->setPixmap(pixmap);
  // A fresh model for this picture, with the form's initial states.
  model_ = std::make_unique<print::PrintSizeModel>(picture_.size(), model_->separator());
  // The new model has not seen the boxes, so it is given their present states. This sets flags
  // only and does not run CheckBox1Click().
  model_->setMaxChecked(CheckBox1->isChecked());
  model_->setCenterChecked(CheckBox2->isChecked());
  showModel();
}

void TPrn::FormCreate() {
  run([this] { model_->FormCreate(); });
}

// Refreshes the form after success and failure alike, and before the error box opens, because the
// model may have changed partly before it threw. Only std::exception and its subclasses are
// caught.
void TPrn::run(const std::function<void()>& handler) {
  QString error;
  try {
    handler();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  showModel();
  // A null string means that nothing was thrown; an exception with an empty text gives an empty
  // but non-null string and is still shown.
  if (!error.isNull()) printDialogServices().showError(this, error);
}

// The model is the source and the controls follow. The writes here do not reach the handlers, so a
// refresh cannot start another one.
void TPrn::showModel() {
  const print::PrintSizeModel& m = *model_;
  showText(Edit1, m.text(Field::Edit1));
  showText(Edit2, m.text(Field::Edit2));
  showText(Edit3, m.text(Field::Edit3));
  showText(Edit4, m.text(Field::Edit4));
  for (auto [list, field] :
       {std::pair{ComboBox1, Field::ComboBox1}, {ComboBox2, Field::ComboBox2}}) {
    const QString q = QString::fromStdString(m.text(field));
    // Writing only a differing text keeps the cursor in place while the user types in the list.
    if (list->currentText() != q) {
      const QSignalBlocker block(list);
      list->setEditText(q);
    }
  }
  Label10->setText(QString::fromStdString(m.text(Field::Label10)));
  // The labels are in no layout, so they have to be fitted to each new text by hand.
  Label10->adjustSize();
  Label11->setText(QString::fromStdString(m.text(Field::Label11)));
  Label11->adjustSize();
  Image->setGeometry(8, 8, m.previewSize().width, m.previewSize().height);
  // Acts on all the fields inside Panel2 together. CheckBox1 and Button5 are in Panel3, so they
  // can still be used while it is disabled.
  Panel2->setEnabled(m.panel2Enabled());
}

// Watches the two inch fields without consuming anything: each event is passed on, so normal
// editing is not affected.
bool TPrn::eventFilter(QObject* watched, QEvent* event) {
  const bool width = watched == Edit3;
  if (watched == Edit3 || watched == Edit4) {
    if (event->type() == QEvent::FocusOut) {
      // Focus moving to another control of the form; not the window losing activation (an
      // error box opening, for one).
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        // Leaving Edit3 commits the width, leaving Edit4 the height. An error box opened by run()
        // takes the activation away, and the test above keeps that from committing again.
        run([&] { width ? model_->Edit3Exit() : model_->Edit4Exit(); });
      }
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Qt has separate codes for Return and the keypad's Enter; the model gets '\r' for both.
        run([&] { width ? model_->Edit3KeyPress('\r') : model_->Edit4KeyPress('\r'); });
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Has three ways out: cancelling the printer choice and an exception both leave the dialog open,
// while a finished call of runPrintJob() closes it with accept(), whether or not the job failed.
void TPrn::Button1Click() {
  QPrinter& printer = currentPrinter();
  if (!printDialogServices().choosePrinter(printer, this)) return;
  QString status;
  try {
    // Read afresh for this job: nothing of an earlier job's resolution or page stays.
    print::PrintChoice choice = printChoiceFor(printer, jobTitle_);
    // The ended page goes out also after an error, as a printer would have received it.
    choice.deliverFailedPage = true;
    const print::PrintOutcome outcome = print::runPrintJob(picture_, *model_, choice);
    // A job is optional in the outcome and is checked before use. Its failure is only noted here
    // and shown after the try block, since it does not keep the dialog open.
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

// Changes nothing in the model, so the sizes and resolutions on the form stay as they are.
void TPrn::Button2Click() {
  printDialogServices().setupPrinter(currentPrinter(), this);
}

void TPrn::Button3Click() {
  reject();
}

}  // namespace tapestra::app
