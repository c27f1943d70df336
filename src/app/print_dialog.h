#pragma once
// The print dialog `PrintDialog`: a stretched preview of the picture, the print size in inches, the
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

class PrintDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PrintDialog(QWidget* parent = nullptr);
  ~PrintDialog() override;

  // The print job's title: the name of the file printed.
  void setJobTitle(const QString& title);
  // Gives hiddenPicture and then the preview each their own copy of the picture.
  void setPicture(const Bitmap& picture);
  // The initialisation (also Reset). An error shows in the error box; the dialog stays usable.
  void initialise();

  const print::PrintSizeModel& model() const { return *model_; }

  // Opens in the middle of the screen, not over the main window.
  void setVisible(bool visible) override;

  // The controls, named as the form names them.
  QFrame* previewPanel;
  QLabel* preview;
  QLabel* hiddenPicture;
  QFrame* buttonPanel;
  QPushButton* printButton;
  QPushButton* setupButton;
  QPushButton* exitButton;
  QLabel* printSizeHeading;
  QLabel* widthCentimetresLabel;
  QLabel* heightCentimetresLabel;
  QPushButton* resetButton;
  QCheckBox* maxBox;
  QCheckBox* centerBox;
  QFrame* sizePanel;
  QLabel* printSizeTitle;
  QLabel* imageSizeTitle;
  QLabel* resolutionTitle;
  QLabel* xTitle;
  QLabel* yTitle;
  QLineEdit* widthInchesEdit;
  QLineEdit* heightInchesEdit;
  QLabel* xEqualsLabel;
  QLabel* yEqualsLabel;
  QLineEdit* widthPixelsEdit;
  QLineEdit* heightPixelsEdit;
  QLabel* xTimesLabel;
  QLabel* yTimesLabel;
  QComboBox* resolutionXList;
  QComboBox* resolutionYList;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void printClicked();
  void setupClicked();
  void exitClicked();
  // Runs a handler of the model; an error goes to the error box and the dialog stays usable.
  void run(const std::function<void()>& handler);
  // Shows the model's texts, states and preview size.
  void showModel();

  Bitmap picture_;
  QString jobTitle_;
  std::unique_ptr<print::PrintSizeModel> model_;
};

}  // namespace tapestra::app
