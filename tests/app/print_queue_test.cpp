// The print dialog on a CUPS queue of a private cupsd (see tests/print/private_cupsd.h): the
// queue's resolutions head the lists, and two prints of one run at different resolutions both
// reach the queue at their size, as the very documents tapestra-cli print --printer sends.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include "app/print_dialog.h"
#include "app/qt_print_choice.h"
#include "print/cups_queues.h"
#include "print/private_cupsd.h"

using namespace tapestra;
using namespace tapestra::app;

// Sanitizer builds only, as in the print dialog's test: LeakSanitizer and the printing plugins
// that QPrinter loads.
extern "C" const char* __lsan_default_options() {
  return "use_tls=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libcups.so\nleak:libglib-2.0.so\nleak:ld-linux-x86-64.so\n";
}

class PrintQueueTest : public QObject {
  Q_OBJECT

 public:
  explicit PrintQueueTest(const testing::PrivateCupsd& cupsd) : cupsd_(cupsd) {}

 private:
  const testing::PrivateCupsd& cupsd_;
  QStringList errors_;

  bool skipped() {
    if (!cupsd_.skipReason().empty()) {
      QTest::qSkip(cupsd_.skipReason().c_str(), __FILE__, __LINE__);
      return true;
    }
    if (!cupsd_.running()) {
      QTest::qFail(cupsd_.startError().c_str(), __FILE__, __LINE__);
      return true;
    }
    return false;
  }

  static QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private slots:
  void init() {
    errors_.clear();
    printDialogServices().showError = [this](QWidget*, const QString& m) { errors_ << m; };
  }

  void resolutionListsStartWithTheQueuesOwn() {
    if (skipped()) return;
    currentPrinter().setPrinterName(QStringLiteral("tpdf"));
    QCOMPARE(currentPrinter().printerName(), QStringLiteral("tpdf"));
    PrintDialog dialog;
    for (QComboBox* list : {dialog.resolutionXList, dialog.resolutionYList}) {
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
      QCOMPARE(items,
               (QStringList{"150", "300", "600", "1200", "2400", "180", "360", "720", "1440"}));
      QCOMPARE(list->currentText(), QStringLiteral("320"));
    }
  }

  void twoPrintsOfOneRunAreBothAtTheirSize() {
    if (skipped()) return;
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
      QSKIP("pdfimages (poppler-utils) is not installed");
    printDialogServices().choosePrinter = [](QPrinter& printer, QWidget*) {
      printer.setPrinterName(QStringLiteral("tpdf"));
      printer.setPageSize(QPageSize(QPageSize::A4));
      printer.setPageOrientation(QPageLayout::Portrait);
      return true;
    };
    // The command line's test picture: red with a black top-left quarter.
    Bitmap picture(240, 150);
    picture.fill(rgb(255, 0, 0));
    fillRect(picture, {0, 0, 120, 75}, kBlack);
    const QStringList resolutions = {"72", "1200"};
    for (const QString& dpi : resolutions) {
      PrintDialog dialog;
      dialog.setJobTitle(QStringLiteral("art.ans"));
      dialog.setPicture(picture);
      dialog.initialise();
      dialog.resolutionXList->setEditText(dpi);
      emit dialog.resolutionXList->lineEdit()->textEdited(dpi);
      dialog.widthInchesEdit->setFocus(Qt::MouseFocusReason);
      dialog.widthInchesEdit->selectAll();
      QTest::keyClicks(dialog.widthInchesEdit, QStringLiteral("4"));
      QTest::keyClick(dialog.widthInchesEdit, Qt::Key_Return);
      QCOMPARE(dialog.widthPixelsEdit->text(), QString::number(4 * dpi.toInt()));
      dialog.printButton->click();
      QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }
    // The same two jobs from the command line: jobs 3 and 4 after the window's 1 and 2.
    for (const QString& dpi : resolutions) {
      QProcess cli;
      cli.start(TAPESTRA_CLI, {"print", "--test-picture", "240x150", "--printer", "tpdf",
                               "--resolution", dpi, "--width-inches", "4", "--wait"});
      QVERIFY(cli.waitForFinished(60000));
      QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    }
    for (int job = 1; job <= 2; ++job) {
      const print::JobStatus done = print::waitForJob(print::jobStatus("tpdf", job, "art.ans"), 60);
      QCOMPARE(done.describe(), QStringLiteral("request tpdf-%1 (\"art.ans\") on \"tpdf\": "
                                               "completed")
                                    .arg(job)
                                    .toStdString());
      const QByteArray sent = contents(QString::fromStdString(cupsd_.spooled(job).string()));
      QVERIFY(sent.startsWith("%PDF-"));
      QCOMPARE(sent, contents(QString::fromStdString(cupsd_.spooled(job + 2).string())));

      // 240 pixels across 4 inches at either resolution: 60 per inch on the printed page.
      QProcess list;
      list.start("pdfimages", {"-list", QString::fromStdString(cupsd_.output(job).string())});
      QVERIFY(list.waitForFinished());
      const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
      QVERIFY(rows.size() >= 3);
      const QStringList image = rows[2].simplified().split(' ');
      QCOMPARE(image.value(3) + "x" + image.value(4), QStringLiteral("240x150"));
      QCOMPARE(image.value(12), QStringLiteral("60"));
    }
  }
};

int main(int argc, char** argv) {
  // Before the application, so that Qt's printing support asks this server.
  const testing::PrivateCupsd cupsd;
  if (cupsd.running()) setenv("CUPS_SERVER", cupsd.server().c_str(), 1);
  QApplication app(argc, argv);
  PrintQueueTest test(cupsd);
  return QTest::qExec(&test, argc, argv);
}

#include "print_queue_test.moc"
