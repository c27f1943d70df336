#pragma once
// The print dialog `TPrn`: a stretched preview of the picture, the print size in inches, the
// pixel size at the chosen resolution and the size in centimetres, with Print, Setup and Exit.
// The form holds no rules of its own: every handler goes to print::PrintSizeModel and the form
// shows the model's state afterwards, also when the handler failed half-way.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <functional>
#include <memory>

#include "platform/bitmap.h"
#include "print/print_size_model.h"

namespace tapestra::app {

// What the dialog needs of the system around it, replaceable by tests: the application's
// standard error box, the system print dialog (true when confirmed), the printer setup and the
// resolutions the current printer supports.
struct PrintDialogServices {
  std::function<void(QWidget* parent, const QString& message)> showError;
  std::function<bool(QPrinter& printer, QWidget* parent)> choosePrinter;
  std::function<void(QPrinter& printer, QWidget* parent)> setupPrinter;
  std::function<QList<int>(QPrinter& printer)> supportedResolutions;
};
// The process-wide services; they start as Qt's message box and dialogs.
PrintDialogServices& printDialogServices();

class TPrn : public QDialog {
  Q_OBJECT

 public:
  explicit TPrn(QWidget* parent = nullptr);
  ~TPrn() override;

  // The print job's title: the name of the file printed.
  void setJobTitle(const QString& title);
  // Gives Image1 and then the preview each their own copy of the picture.
  void setPicture(const Bitmap& picture);
  // The initialisation (also Reset). An error shows in the error box; the dialog stays usable.
  void FormCreate();

  const print::PrintSizeModel& model() const { return *model_; }

  // Opens in the middle of the screen, not over the main window.
  void setVisible(bool visible) override;

  // The controls, named as the form names them.
  QFrame* Panel1;
  QLabel* Image;
  QLabel* Image1;
  QFrame* Panel3;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QLabel* Label12;
  QLabel* Label10;
  QLabel* Label11;
  QPushButton* Button5;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QFrame* Panel2;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLabel* Label6;
  QLabel* Label7;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLabel* Label8;
  QLabel* Label9;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  // Runs a handler of the model; an error goes to the error box and the dialog stays usable.
  void run(const std::function<void()>& handler);
  // Shows the model's texts, states and preview size.
  void showModel();

  Bitmap picture_;
  QString jobTitle_;
  std::unique_ptr<print::PrintSizeModel> model_;
};

}  // namespace tapestra::app
