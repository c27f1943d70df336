// The print dialog on the offscreen platform: its controls, the commits by focus and Enter,
// "Max", errors in the error box, and a whole run that prints one page into a PDF file.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/bitmap_image.h"
#include "app/print_dialog.h"
#include "app/print_launcher.h"
#include "app/qt_print_choice.h"

using namespace tapestra;
using namespace tapestra::app;

// Sanitizer builds only: this toolchain's LeakSanitizer crashes while scanning the dynamic TLS
// of the printing plugins that QPrinter loads. Skip TLS as a root; what CUPS and GLib then seem
// to leak is their per-thread state, which lives in TLS, as does the dynamic loader's record of
// the plugins it loaded.
extern "C" const char* __lsan_default_options() {
  return "use_tls=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libcups.so\nleak:libglib-2.0.so\nleak:ld-linux-x86-64.so\n";
}

class PrintDialogTest : public QObject {
  Q_OBJECT

 private:
  QStringList errors_;

  // A shown, active dialog on a 640 x 400 picture.
  std::unique_ptr<PrintDialog> openDialog() {
    auto dialog = std::make_unique<PrintDialog>();
    dialog->setPicture(Bitmap(640, 400));
    dialog->initialise();
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
    return dialog;
  }

  // The control that has the focus (an editable list focuses its line edit).
  static QWidget* focusedControl() {
    // A list's text field has the focus for its list.
    QWidget* focus = QApplication::focusWidget();
    if (focus && qobject_cast<QComboBox*>(focus->parentWidget())) focus = focus->parentWidget();
    return focus;
  }

  static void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

 private slots:
  void init() {
    errors_.clear();
    printDialogServices().showError = [this](QWidget*, const QString& m) { errors_ << m; };
  }

  void controlsAsDesigned() {
    auto dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Print Dialog"));
    QCOMPARE(dialog->size(), QSize(379, 384));
    struct Control {
      const char* name;
      QRect geometry;
      const char* text;
    };
    const Control controls[] = {
        {"previewPanel", {0, 0, 264, 287}, nullptr},
        {"buttonPanel", {264, 0, 115, 287}, nullptr},
        {"sizePanel", {0, 287, 379, 97}, nullptr},
        {"printButton", {16, 8, 75, 25}, "Print"},
        {"setupButton", {16, 40, 75, 25}, "Setup"},
        {"exitButton", {16, 72, 75, 25}, "Exit"},
        {"resetButton", {16, 184, 75, 25}, "Reset"},
        {"widthInchesEdit", {32, 32, 81, 24}, "2"},
        {"heightInchesEdit", {32, 64, 81, 24}, nullptr},
        {"widthPixelsEdit", {144, 32, 89, 24}, "640"},
        {"heightPixelsEdit", {144, 64, 89, 24}, "400"},
        {"resolutionXList", {264, 32, 89, 24}, nullptr},
        {"resolutionYList", {264, 64, 89, 24}, nullptr},
        {"preview", {8, 8, 265, 166}, nullptr},
    };
    for (const Control& c : controls) {
      auto* w = dialog->findChild<QWidget*>(QString::fromLatin1(c.name));
      QVERIFY2(w, c.name);
      QCOMPARE(w->geometry(), c.geometry);
      if (auto* b = qobject_cast<QPushButton*>(w); b && c.text) QCOMPARE(b->text(), c.text);
      if (auto* e = qobject_cast<QLineEdit*>(w); e && c.text) QCOMPARE(e->text(), c.text);
    }
    QCOMPARE(dialog->widthCentimetresLabel->text(), QStringLiteral("x: 5.08 cm"));
    QCOMPARE(dialog->printSizeHeading->text(), QStringLiteral("Druckgroeße"));
    QCOMPARE(dialog->maxBox->text(), QStringLiteral("Max"));
    QVERIFY(!dialog->maxBox->isChecked());
    QVERIFY(dialog->centerBox->isChecked());
    QVERIFY(!dialog->widthPixelsEdit->isEnabled());
    for (QComboBox* list : {dialog->resolutionXList, dialog->resolutionYList}) {
      QCOMPARE(list->currentText(), QStringLiteral("320"));
      QCOMPARE(list->findText(QStringLiteral("320")), -1);
      QCOMPARE(list->count(), 4);
      QCOMPARE(list->itemText(3), QStringLiteral("1440"));
    }
    // Tab order over the enabled controls, starting where the dialog opens: the first of them.
    QWidget* expected[] = {
        dialog->resolutionXList,  dialog->resolutionYList, dialog->widthInchesEdit,
        dialog->heightInchesEdit, dialog->printButton,     dialog->setupButton,
        dialog->exitButton,       dialog->centerBox,       dialog->resetButton,
        dialog->maxBox,           dialog->resolutionXList};
    QCOMPARE(focusedControl(), expected[0]);
    for (std::size_t i = 1; i < std::size(expected); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(focusedControl(), expected[i]);
    }
  }

  void focusLeavingTheWidthCommits() {
    auto dialog = openDialog();
    typeInto(dialog->widthInchesEdit, QStringLiteral("3"));
    QCOMPARE(dialog->widthCentimetresLabel->text(), QStringLiteral("x: 7.62 cm"));
    QCOMPARE(dialog->heightInchesEdit->text(), QStringLiteral("1.25"));
    QTest::keyClick(dialog->widthInchesEdit, Qt::Key_Tab);
    QCOMPARE(dialog->heightInchesEdit->text(), QStringLiteral("1.875"));
    QCOMPARE(dialog->widthPixelsEdit->text(), QStringLiteral("960"));
    QCOMPARE(dialog->heightPixelsEdit->text(), QStringLiteral("600"));
    QCOMPARE(dialog->heightCentimetresLabel->text(), QStringLiteral("y: 4.76 cm"));
    QVERIFY(errors_.isEmpty());
  }

  void enterCommitsAndKeepsTheFocus() {
    auto dialog = openDialog();
    typeInto(dialog->heightInchesEdit, QStringLiteral("1.875"));
    QTest::keyClick(dialog->heightInchesEdit, Qt::Key_Return);
    QCOMPARE(dialog->widthPixelsEdit->text(), QStringLiteral("960"));
    QCOMPARE(QApplication::focusWidget(), dialog->heightInchesEdit);
    QVERIFY(dialog->isVisible());  // no default button took the Enter
    // Clearing the field refills it at once.
    dialog->widthInchesEdit->setFocus();
    dialog->widthInchesEdit->selectAll();
    QTest::keyClick(dialog->widthInchesEdit, Qt::Key_Backspace);
    QCOMPARE(dialog->widthInchesEdit->text(),
             QString::fromStdString(dialog->model().text(print::Field::WidthInches)));
    QVERIFY(!dialog->widthInchesEdit->text().isEmpty());
  }

  void resolutionListsFollowEachOther() {
    auto dialog = openDialog();
    dialog->resolutionXList->setFocus();
    dialog->resolutionXList->lineEdit()->selectAll();
    QTest::keyClicks(dialog->resolutionXList->lineEdit(), QStringLiteral("720"));
    QCOMPARE(dialog->resolutionYList->currentText(), QStringLiteral("720"));
    QCOMPARE(dialog->widthPixelsEdit->text(), QStringLiteral("1440"));
    QCOMPARE(dialog->heightPixelsEdit->text(), QStringLiteral("900"));
    QCOMPARE(dialog->resolutionXList->count(), 4);
    dialog->resolutionYList->activated(0);  // the user picks "180"
    QCOMPARE(dialog->widthPixelsEdit->text(), QStringLiteral("360"));
  }

  void maxDisablesTheBottomPanel() {
    auto dialog = openDialog();
    QTest::mouseClick(dialog->maxBox, Qt::LeftButton);
    QVERIFY(dialog->maxBox->isChecked());
    QVERIFY(!dialog->sizePanel->isEnabled());
    QVERIFY(!dialog->widthInchesEdit->isEnabled());
    QTest::mouseClick(dialog->maxBox, Qt::LeftButton);
    QVERIFY(dialog->sizePanel->isEnabled());
  }

  void errorsGoToTheErrorBoxAndTheDialogStays() {
    auto dialog = openDialog();
    dialog->resolutionXList->lineEdit()->selectAll();
    QTest::keyClicks(dialog->resolutionXList->lineEdit(), QStringLiteral("x"));
    QCOMPARE(errors_, QStringList{QStringLiteral("'x' ist kein gültiger Integerwert")});
    QCOMPARE(dialog->resolutionYList->currentText(), QStringLiteral("x"));
    QCOMPARE(dialog->widthPixelsEdit->text(), QStringLiteral("640"));
    // The commit stops at its pixels, after writing the other size.
    typeInto(dialog->widthInchesEdit, QStringLiteral("3"));
    QTest::keyClick(dialog->widthInchesEdit, Qt::Key_Return);
    QCOMPARE(errors_.size(), 2);
    QCOMPARE(dialog->heightInchesEdit->text(), QStringLiteral("1.875"));
    QCOMPARE(dialog->widthPixelsEdit->text(), QStringLiteral("640"));
    QVERIFY(dialog->isVisible());
  }

  void executePrintsOnePageIntoAPdf() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    int asked = 0;
    bool confirm = false;
    printDialogServices().choosePrinter = [&](QPrinter& printer, QWidget*) {
      ++asked;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      return confirm;
    };
    Bitmap picture(640, 400);
    picture.fill(rgb(255, 0, 0));
    PrintLauncher box;
    box.picture = &picture;
    // The main window sits in the top-left corner during a playback; the dialog still opens in
    // the middle of the screen.
    QWidget owner;
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    bool closedByPrint = false;
    QPoint offCentre;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      offCentre = dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
      QCOMPARE(dialog->widthPixelsEdit->text(), QStringLiteral("640"));
      dialog->printButton->click();  // cancelled: nothing printed, still open
      QVERIFY(dialog->isVisible());
      QVERIFY(!QFile::exists(pdf));
      confirm = true;
      dialog->printButton->click();
      closedByPrint = !dialog->isVisible();
    });
    box.run(&owner);
    QVERIFY(closedByPrint);
    QVERIFY2(offCentre.manhattanLength() <= 16,
             qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
    QCOMPARE(asked, 2);
    QVERIFY(errors_.isEmpty());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    currentPrinter().setOutputFileName(QString());
  }

  // Through the dialog into a PDF file: the picture is stored without loss at its own pixel
  // size, prints at the dialog's inches at the chosen resolution, and the file is the one
  // tapestra-cli print writes for the same settings.
  void pdfFileIsExactAndAsTheCommandLineWritesIt() {
    if (QStandardPaths::findExecutable("pdfimages").isEmpty() ||
        QStandardPaths::findExecutable("pdftoppm").isEmpty())
      QSKIP("pdfimages / pdftoppm (poppler-utils) are not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("dialog.pdf");
    printDialogServices().choosePrinter = [&](QPrinter& printer, QWidget*) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      printer.setPageSize(QPageSize(QPageSize::Letter));
      printer.setPageOrientation(QPageLayout::Portrait);
      return true;
    };
    // Cells with hard edges and colours a lossy coder would smear: the command line's test
    // picture, red with a black top-left quarter, and a one-pixel checkerboard row.
    Bitmap picture(36, 24);
    picture.fill(rgb(255, 0, 0));
    fillRect(picture, {0, 0, 18, 12}, kBlack);
    for (int x = 0; x < 36; ++x) picture.setPixel(x, 23, x % 2 ? rgb(0, 0, 255) : kWhite);
    auto dialog = std::make_unique<PrintDialog>();
    dialog->setPicture(picture);
    dialog->initialise();
    dialog->resolutionXList->setEditText("72");  // as typed: the list follows
    emit dialog->resolutionXList->lineEdit()->textEdited("72");
    typeInto(dialog->widthInchesEdit, "2");
    QTest::keyClick(dialog->widthInchesEdit, Qt::Key_Return);
    QCOMPARE(dialog->widthPixelsEdit->text(), QStringLiteral("144"));
    QCOMPARE(dialog->heightPixelsEdit->text(), QStringLiteral("96"));
    dialog->printButton->click();
    QVERIFY(errors_.isEmpty());

    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    QVERIFY(list.waitForFinished());
    const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    QVERIFY(rows.size() >= 3);
    // page num type width height color comp bpc enc interp ...
    const QStringList image = rows[2].simplified().split(' ');
    QCOMPARE(image.value(3), QStringLiteral("36"));
    QCOMPARE(image.value(4), QStringLiteral("24"));
    QCOMPARE(image.value(8), QStringLiteral("image"));  // Flate, not "jpeg"
    QCOMPARE(image.value(9), QStringLiteral("no"));     // no interpolation

    // The stored picture is ours, pixel for pixel.
    QProcess extract;
    extract.start("pdfimages", {"-png", pdf, dir.filePath("stored")});
    QVERIFY(extract.waitForFinished());
    QImage stored(dir.filePath("stored-000.png"));
    QCOMPARE(stored.convertToFormat(QImage::Format_RGB32),
             toImage(picture).convertToFormat(QImage::Format_RGB32));

    // At the chosen 72 dpi the Letter page is 612 x 792 pixels and the picture 144 x 96,
    // centred at (234, 348): 2 inches wide, each picture pixel 4 x 4 printed ones (at this
    // scale the renderer does not smooth; it also fills the pixel after the far edges).
    QProcess render;
    render.start("pdftoppm", {"-r", "72", pdf, dir.filePath("page")});
    QVERIFY(render.waitForFinished());
    QImage page(dir.filePath("page-1.ppm"));
    QCOMPARE(page.size(), QSize(612, 792));
    const QImage wanted = toImage(picture);
    int wrong = 0;
    for (int y = -1; y < 98; ++y) {
      for (int x = -1; x < 146; ++x) {
        const bool inside = x >= 0 && y >= 0 && x < 144 && y < 96;
        const bool edge = !inside && x <= 144 && y <= 96 && x >= 0 && y >= 0;
        if (edge) continue;
        const QColor expected = inside ? wanted.pixelColor(x / 4, y / 4) : QColor(Qt::white);
        wrong += page.pixelColor(234 + x, 348 + y) != expected;
      }
    }
    QCOMPARE(wrong, 0);

    // The same settings on the command line: the same rectangle and the same bytes.
    QProcess cli;
    const QString cliPdf = dir.filePath("cli.pdf");
    cli.start(TAPESTRA_CLI, {"print", "--test-picture", "36x24", "--pdf", cliPdf, "--paper",
                             "Letter", "--resolution", "72", "--width-inches", "2"});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
             QStringLiteral("page 612x792\nrect 234 348 378 444\n"));
    QImage cliPage;
    QProcess cliRender;
    cliRender.start("pdftoppm", {"-r", "72", cliPdf, dir.filePath("cli")});
    QVERIFY(cliRender.waitForFinished());
    QVERIFY(cliPage.load(dir.filePath("cli-1.ppm")));
    // The command line's picture lacks the checkerboard row; everything above it is the same.
    QCOMPARE(cliPage.copy(0, 0, 612, 440), page.copy(0, 0, 612, 440));
    currentPrinter().setOutputFileName(QString());
  }

  void resolutionListsStartWithThePrintersOwn() {
    printDialogServices().supportedResolutions = [](QPrinter&) {
      return QList<int>{300, 720, 1200};
    };
    PrintDialog dialog;
    printDialogServices().supportedResolutions = printerResolutions;
    for (QComboBox* list : {dialog.resolutionXList, dialog.resolutionYList}) {
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
      QCOMPARE(items, (QStringList{"300", "720", "1200", "180", "360", "1440"}));
      QCOMPARE(list->currentText(), QStringLiteral("320"));
    }
  }

  void jobErrorIsShownAndTheDocumentEnded() {
    QTemporaryDir dir;
    printDialogServices().choosePrinter = [&](QPrinter& printer, QWidget*) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(dir.filePath(QStringLiteral("empty.pdf")));
      return true;
    };
    auto dialog = openDialog();
    typeInto(dialog->heightInchesEdit, QStringLiteral("0"));
    QTest::keyClick(dialog->heightInchesEdit, Qt::Key_Return);  // pixel height 0
    dialog->printButton->click();
    QCOMPARE(errors_.value(0), QStringLiteral("Ungültige Gleitkommaoperation"));
    QVERIFY(dialog->isVisible());
    // The document was ended: the (empty) page is complete.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("empty.pdf"))).size() > 0);
    currentPrinter().setOutputFileName(QString());
  }
};

QTEST_MAIN(PrintDialogTest)
#include "print_dialog_test.moc"
