// The window's additions for today's desktop, driven headless: Esc and the close box during a
// playback, the zoom of the display area, dropped files, recent files, key I, the end-of-file
// setting and a missing FILE on the command line.

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/picture_widget.h"
#include "app/scripted_dialogs.h"
#include "app/test_window.h"

using namespace tapestra;
using namespace tapestra::app;
using namespace tapestra::app::testing;

namespace {

// Adds lookup of menu entries to the scripted window. The menu found last is kept here, because an
// action handed to a test must not outlive the menu that holds it.
struct Window : TestWindow {
  using TestWindow::TestWindow;
  // Asks the form for its menu anew at every call, so check marks and recent files are current.
  // The new menu replaces the one before; don't use an action from an earlier call after a later
  // one. The result is null when no entry has the name, which recentFiles relies on.
  QAction* menuAction(const QString& name) {
    menu = form->displayMenu();
    return menuEntry(*menu, name);
  }
  // Being a member of the derived struct, it is destroyed before the form in TestWindow.
  std::unique_ptr<QMenu> menu;
};

// Art with a metadata record: `art`, the end-of-file marker, one comment line and the record.
QByteArray withSauce(const QByteArray& art) {
  // Cuts the text to the field and fills the rest with blanks: "Me" in 20 becomes 2 letters and 18
  // blanks. The cut comes first, so the count of blanks can't go below zero.
  auto field = [](const QByteArray& text, int size) {
    QByteArray f = text.left(size);
    f.append(QByteArray(size - f.size(), ' '));
    return f;
  };
  QByteArray out = art;
  out.append('\x1a');
  out.append("COMNT");
  out.append(field("A comment line", 64));
  QByteArray record = "SAUCE00";
  record += field("My Title", 35) + field("Me", 20) + field("Group", 20) + "19960513";
  // The length recorded is that of the art alone, without marker, comment or record. It goes
  // lowest byte first: 300 (0x12C) becomes 2C 01 00 00.
  const quint32 size = quint32(art.size());
  for (int i = 0; i < 4; ++i) record.append(char((size >> (8 * i)) & 0xff));
  record.append(char(1)).append(char(1));                            // character, ANSI
  // The explicit length 8 is needed: without it the array would end at the first zero byte and the
  // record would come out short.
  record.append(QByteArray("\x50\x00\x19\x00\x00\x00\x00\x00", 8));  // 80 x 25
  record.append(char(1));                                            // comment lines
  // 1 | (2 << 1) is 5: bit 0 turns iCE colours on, the next two bits hold 2 for the 9 pixel
  // letters. keyIShowsTheRecord expects exactly these flags in its text.
  record.append(char(1 | (2 << 1)));                                 // iCE, 9 pixels
  record.append(QByteArray("IBM VGA").append(QByteArray(15, '\0')));
  // The parts must add up: 90 bytes up to the date, 4 for the length, 2 for the types, 8 for the
  // sizes, 1 for the comment count, 1 for the flags and 22 for the font name.
  Q_ASSERT(record.size() == 128);
  return out + record;
}

// A drag of one file on the window, entered and dropped.
bool dropOn(QWidget* target, const QString& path) {
  // The events only point to this data, so it has to live until both have been delivered.
  // sendEvent delivers at once, which makes a local variable enough.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // As in a real drag, a target that refuses the enter gets no drop. This is the path by which
  // droppedFiles sees a folder refused.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // Lets work that was queued during the drop run before the caller looks at the window.
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

}  // namespace

// Each test builds its own window. Command::Play returns only when the playback has ended, so
// whatever must happen during it is armed on a timer before the call and runs from the events the
// playback handles.
class WindowExtrasTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(workDir_.isValid());
    // Relative names now resolve in the temporary folder, so "no/such.ans" can't hit a file in the
    // folder the tests were started from.
    QDir::setCurrent(workDir_.path());
  }

  // Esc arrives while the playback repaints: it ends as at the end of a file that short.
  void escStopsAPlayback() {
    QTemporaryDir dir;
    const QString art = dir.filePath("long.ans");
    const QByteArray bytes = rowsArt(3000);
    QVERIFY(writeFile(art, bytes));
    Window w;
    MainWindow& f = *w.form;
    // With 3000 rows and this delay the playback is still running when the timer fires after 50
    // ms. Shorter art or a smaller unit could let it end first.
    f.setSlowDownUnit(std::chrono::microseconds(20));
    w.open(art);
    f.controlPanel->playSaveBox->setChecked(true);
    // The answer must be queued before Play, since nobody is there to answer the save dialog once
    // it comes up.
    w.dialogs->saveFileAnswers.push_back(dir.filePath("page.gif"));
    bool wasPlaying = false;
    QTimer::singleShot(50, &f, [&] {
      // Recorded before the key is sent: it proves that Esc met a running playback and not one
      // that had already ended.
      wasPlaying = f.playing();
      QTest::keyClick(&f, Qt::Key_Escape);
    });
    f.run(Command::Play);
    QVERIFY(wasPlaying);
    QVERIFY(!f.playing());
    const qint64 played = w.state().charCount;
    QVERIFY(played > 0);
    QVERIFY(played < bytes.size());
    QCOMPARE(f.controlPanel->charLabel->text(), QString("CHR: %1").arg(played));
    QCOMPARE(f.controlPanel->modeLabel->text(), QString(" Mode: Ready "));
    QVERIFY(f.controlPanel->saveButton->isEnabled());
    QVERIFY(f.controlPanel->printButton->isEnabled());
    QCOMPARE(w.dialogs->messages, QStringList{});
    QVERIFY(w.dialogs->confirms.empty());
    // The page being drawn was written as the last page.
    const int pages = w.state().pageCount;
    QVERIFY(pages >= 1);
    // The page number is padded to three digits: with 2 pages the last is page002.gif, and
    // page003.gif must not exist.
    const QString last = QString("page%1.gif").arg(pages, 3, 10, QChar('0'));
    QVERIFY(QFileInfo::exists(dir.filePath(last)));
    QVERIFY(
        !QFileInfo::exists(dir.filePath(QString("page%1.gif").arg(pages + 1, 3, 10, QChar('0')))));
    // Outside a playback Esc is a key like any other: it beeps.
    const int beeps = w.dialogs->beeps;
    QTest::keyClick(&f, Qt::Key_Escape);
    QCOMPARE(w.dialogs->beeps, beeps + 1);
  }

  void closeDuringAPlaybackStopsThenAsks_data() {
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("close box, No") << false << false;
    QTest::newRow("X key, Yes") << true << true;
  }

  void closeDuringAPlaybackStopsThenAsks() {
    QFETCH(bool, byKey);
    QFETCH(bool, answerYes);
    QTemporaryDir dir;
    const QString art = dir.filePath("long.ans");
    const QByteArray bytes = rowsArt(3000);
    QVERIFY(writeFile(art, bytes));
    Window w;
    MainWindow& f = *w.form;
    f.setSlowDownUnit(std::chrono::microseconds(20));
    w.open(art);
    w.dialogs->confirmAnswers = {answerYes ? Answer::Yes : Answer::No};
    // -1 stays if the question never comes, and -2 marks one asked while still playing. Both fail
    // the check for a value above 0 further down.
    int charsAtQuestion = -1;
    w.dialogs->onBox = [&](const QString&) {
      charsAtQuestion = f.playing() ? -2 : int(w.state().charCount);
    };
    QTimer::singleShot(50, &f, [&] {
      if (byKey) {
        QTest::keyClick(&f, Qt::Key_X);
      } else {
        f.close();  // what the close box and the system menu do
      }
    });
    f.run(Command::Play);
    QCOMPARE(w.dialogs->confirms.size(), size_t(1));
    QCOMPARE(w.dialogs->confirms[0].text, QString(" Close program ? "));
    QVERIFY(charsAtQuestion > 0);  // asked after the playback ended
    // Holds for both answers: after a No the window stays, but the playback is not taken up again.
    QVERIFY(w.state().charCount < bytes.size());
    QCOMPARE(f.isVisible(), !answerYes);
    QVERIFY(f.controlPanel->saveButton->isEnabled());
  }

  // Every zoom factor paints each page pixel as a square of that many pixels per side (device
  // pixels: the same test runs at a device pixel ratio of 2).
  void zoomPaintsCrispSquares() {
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    MainWindow& f = *w.form;
    w.open(art);
    f.run(Command::Play);
    const Bitmap page = f.engine().pagePicture();
    QCOMPARE(page.size(), (Size{240, 150}));
    QCOMPARE(f.zoomFactor(), 1);

    const int beeps = w.dialogs->beeps;
    // Ctrl with = zooms in like Ctrl with +, as many keyboards have + on the shifted = key.
    QTest::keyClick(&f, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(f.zoomFactor(), 2);
    QTest::keyClick(&f, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.zoomFactor(), 3);
    QTest::keyClick(&f, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.zoomFactor(), 2);
    QTest::keyClick(&f, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(f.zoomFactor(), 1);
    QCOMPARE(w.dialogs->beeps, beeps);  // the zoom keys are no typed characters
    QTest::keyClick(&f, Qt::Key_Plus);  // a plain + still beeps
    QCOMPARE(w.dialogs->beeps, beeps + 1);
    QCOMPARE(f.zoomFactor(), 1);

    for (int z : {2, 3, 8}) {
      w.menuAction(QString("zoom%1").arg(z))->trigger();
      QCOMPARE(f.zoomFactor(), z);
      QCOMPARE(f.displayArea->pageBox->size(), QSize(240 * z, 150 * z));
      // The picture shows from the top-left corner of the display area.
      const QPixmap shot = f.displayArea->pageBox->grab(QRect(0, 0, 40 * z, 30 * z));
      const QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
      // Makes sure the run at scale 2 really paints at that ratio; otherwise it would silently
      // repeat the test at 1.
      if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2") QCOMPARE(shot.devicePixelRatio(), 2.0);
      // Side of one page pixel in the grabbed image: zoom 3 at a device pixel ratio of 2 gives 6.
      // Page pixel 1,2 then covers columns 6 to 11 and rows 12 to 17.
      const int block = int(std::lround(shot.devicePixelRatio() * z));
      QCOMPARE(image.width(), 40 * block);
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
          const Color c = page.pixel(x, y);
          const QRgb want = qRgb(redOf(c), greenOf(c), blueOf(c));
          for (int j = 0; j < block; ++j) {
            for (int i = 0; i < block; ++i) {
              if (image.pixel(x * block + i, y * block + j) != want) {
                // QFAIL leaves the test function, so only the first wrong pixel is reported.
                QFAIL(qPrintable(QString("zoom %1: pixel %2,%3 of page pixel %4,%5")
                                     .arg(z)
                                     .arg(x * block + i)
                                     .arg(y * block + j)
                                     .arg(x)
                                     .arg(y)));
              }
            }
          }
        }
      }
    }
    // The pictures themselves keep their size.
    QCOMPARE(f.engine().pagePicture().size(), (Size{240, 150}));
  }

  void fitAndTheZoomKeptBetweenRuns() {
    // The argument true leaves the settings empty. The windows below share them and live in scopes
    // of their own, so each is gone before the next reads what it kept.
    auto settings = std::make_shared<TemporarySettings>(true);
    {
      Window w(settings);
      MainWindow& f = *w.form;
      // A first start shows the page as large as the window allows.
      QVERIFY(f.zoomModel().fit());
      QVERIFY(w.menuAction("zoomFit")->isChecked());
      // Leaves the fit first, so that choosing it again has something to change.
      w.menuAction("zoom1")->trigger();
      QCOMPARE(f.zoomFactor(), 1);
      w.menuAction("zoomFit")->trigger();
      QVERIFY(f.zoomModel().fit());
      // The size the viewport would have without scroll bars, so the expected factor doesn't
      // depend on whether they show at the moment.
      const QSize area = f.displayArea->maximumViewportSize();
      const int expected = ZoomModel::fitFactor({240, 150}, {area.width(), area.height()});
      QCOMPARE(f.zoomFactor(), expected);
      // Together the two checks say that the factor is the largest whole one that fits. In an area
      // of 1000 x 700, 4 gives 960 x 600 and fits, while 5 gives 1200 x 750 and doesn't.
      QVERIFY(240 * expected <= area.width() && 150 * expected <= area.height());
      QVERIFY(240 * (expected + 1) > area.width() || 150 * (expected + 1) > area.height());
      // Fit follows the window's size.
      f.setFixedSize(1600, 1000);
      // Waits, because the new size may reach the display area only through later events.
      QTRY_VERIFY(f.zoomFactor() > expected);
      QVERIFY(w.menuAction("zoomFit")->isChecked());
    }
    {
      Window w(settings);
      QVERIFY(w.form->zoomModel().fit());
      w.form->setZoom(4);
    }
    Window w(settings);
    QCOMPARE(w.form->zoomFactor(), 4);
    QVERIFY(w.menuAction("zoom4")->isChecked());
  }

  void droppedFiles() {
    QTemporaryDir dir;
    const QString art = dir.filePath("X.ANS");
    const QString picture = dir.filePath("pic.gif");
    const QString pictureArt = dir.filePath("pic.ans");
    const QString lonely = dir.filePath("lonely.gif");
    for (const QString& p : {art, pictureArt}) QVERIFY(writeFile(p, onePageArt()));
    // Six bytes are no complete picture; the drop has to work from the name alone.
    for (const QString& p : {picture, lonely}) QVERIFY(writeFile(p, "GIF89a"));
    Window w;
    MainWindow& f = *w.form;
    QVERIFY(dropOn(f.displayArea->viewport(), art));
    QCOMPARE(f.windowTitle(), QString("X.ANS"));
    QVERIFY(f.controlPanel->playButton->isEnabled());
    QCOMPARE(f.openDialogFolder(), dir.path());
    // A GIF picture opens the art beside it, as GIFpv does.
    QVERIFY(dropOn(f.controlPanel->fileButton, picture));
    QCOMPARE(QString::fromStdString(f.session().fileName()), pictureArt);
    QCOMPARE(f.windowTitle(), QString("pic.ans"));
    // The drop itself is accepted although the art is missing: the user gets a message and a beep,
    // and the file opened before stays.
    QVERIFY(dropOn(&f, lonely));
    QCOMPARE(w.dialogs->messages, QStringList{"File not found: " + dir.filePath("lonely.ans")});
    QCOMPARE(w.dialogs->beeps, 1);
    QCOMPARE(f.windowTitle(), QString("pic.ans"));
    // A folder is no file to drop.
    QVERIFY(!dropOn(&f, dir.path()));
  }

  void recentFiles() {
    QTemporaryDir dir;
    auto settings = std::make_shared<TemporarySettings>();
    QStringList files;
    for (int i = 0; i < 12; ++i) {
      files << dir.filePath(QString("f%1.ans").arg(i));
      QVERIFY(writeFile(files.back(), onePageArt()));
    }
    {
      Window w(settings);
      // The left side has to run first, as it fills w.menu for the right side. The submenu is no
      // action of that name, hence the null, and it is disabled while the list is empty.
      QVERIFY(!w.menuAction("recentMenu") && !w.menu->findChild<QMenu*>("recentMenu")->isEnabled());
      for (const QString& file : files) w.open(file);
      // After twelve files the list holds f11 down to f2, as f0 and f1 have dropped out. Opening
      // f5 again moves it to the front and pushes nothing out.
      w.open(files[5]);  // once only, moved to the front
    }
    Window w(settings);
    MainWindow& f = *w.form;
    QStringList expected = {files[5], files[11], files[10], files[9], files[8],
                            files[7], files[6],  files[4],  files[3], files[2]};
    QStringList listed;
    // Asks for more entries than the ten expected, so a list that grew too long would show.
    for (int i = 0; i < 12; ++i) {
      if (QAction* a = w.menuAction(QString("recent%1").arg(i))) listed << a->data().toString();
    }
    QCOMPARE(listed, expected);
    w.menuAction("recent3")->trigger();
    QCOMPARE(QString::fromStdString(f.session().fileName()), files[9]);
    QCOMPARE(QString::fromStdString(f.recentFiles().entries().front()), files[9]);
    // A file that is gone is reported and leaves the list.
    QVERIFY(QFile::remove(files[8]));
    // Opening f9 moved it to the front, making the order f9, f5, f11, f10, f8; entry 4 is
    // therefore still f8, the file just removed.
    w.menuAction("recent4")->trigger();
    QCOMPARE(w.dialogs->messages, QStringList{"File not found: " + files[8]});
    QCOMPARE(f.recentFiles().entries().size(), size_t(9));
    QCOMPARE(QString::fromStdString(f.session().fileName()), files[9]);
  }

  void keyIShowsTheRecord() {
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.ans");
    const QString tagged = dir.filePath("tagged.ans");
    QVERIFY(writeFile(plain, onePageArt()));
    QVERIFY(writeFile(tagged, withSauce(onePageArt())));
    Window w;
    QTest::keyClick(w.form.get(), Qt::Key_I);
    w.open(plain);
    QTest::keyClick(w.form.get(), Qt::Key_I);
    w.open(tagged);
    QTest::keyClick(w.form.get(), Qt::Key_I);
    QCOMPARE(w.dialogs->messages.size(), 3);
    QCOMPARE(w.dialogs->messages[0], QString("No file selected."));
    QCOMPARE(w.dialogs->messages[1], QString("No SAUCE record."));
    // The message separates its lines with carriage returns, not line feeds.
    const QStringList lines = w.dialogs->messages[2].split(QChar(13));
    for (const char* line :
         {"Title: My Title", "Author: Me", "Group: Group", "Date: 1996-05-13", "Font: IBM VGA",
          "Flags: iCE colors on, letter spacing 9, aspect none", "  A comment line"}) {
      QVERIFY2(lines.contains(line), line);
    }
    QVERIFY(lines.filter("Size: ").size() == 1);
    QCOMPARE(w.dialogs->beeps, 0);
  }

  void endOfFileMarkerSetting() {
    QTemporaryDir dir;
    const QString tagged = dir.filePath("tagged.ans");
    const QByteArray art = onePageArt();
    const QByteArray bytes = withSauce(art);
    QVERIFY(writeFile(tagged, bytes));
    auto settings = std::make_shared<TemporarySettings>();
    {
      Window w(settings);
      QVERIFY(!w.form->playAllBytes());
      QAction* all = w.menuAction("playAllBytes");
      QCOMPARE(all->text(), QString("Draw the bytes after the end-of-file marker"));
      QVERIFY(!all->isChecked());
      w.open(tagged);
      w.form->run(Command::Play);
      // Play stops before the marker. With the setting on it counts the whole file, 198 bytes
      // more: 1 for the marker, 69 for the comment block and 128 for the record.
      QCOMPARE(w.state().charCount, art.size());
      // Takes effect at the next Play without opening the file again. The pointer is still good,
      // as menuAction was not called in between.
      all->trigger();
      QVERIFY(w.form->playAllBytes());
      w.form->run(Command::Play);
      QCOMPARE(w.state().charCount, bytes.size());
    }
    Window w(settings);
    QVERIFY(w.menuAction("playAllBytes")->isChecked());
    w.open(tagged);
    w.form->run(Command::Play);
    QCOMPARE(w.state().charCount, bytes.size());
  }

  void missingFileOnTheCommandLine() {
    Window w;
    QVERIFY(!w.form->openFile("no/such.ans"));
    QCOMPARE(w.dialogs->messages, QStringList{"File not found: no/such.ans"});
    QCOMPARE(w.form->windowTitle(), QString(" Tapestra 1.0"));
    QVERIFY(!w.form->controlPanel->playButton->isEnabled());
    QVERIFY(w.form->session().fileName().empty());
  }

  void fullscreenTwiceKeepsPlaceAndSize() {
    Window w;
    MainWindow& f = *w.form;
    f.move(120, 90);
    // A window's move may take effect only after some events, so the place is waited for before it
    // serves as the starting point.
    QTRY_COMPARE(f.pos(), QPoint(120, 90));
    const QSize size = f.size();
    QTest::keyClick(&f, Qt::Key_F);
    QVERIFY(!f.bordered());
    QTest::keyClick(&f, Qt::Key_F);
    QVERIFY(f.bordered());
    QTRY_COMPARE(f.pos(), QPoint(120, 90));
    QCOMPARE(f.size(), size);
    // A place off the screen's top comes back with the frame on the screen.
    f.move(50, -200);
    QTest::keyClick(&f, Qt::Key_F);
    QTest::keyClick(&f, Qt::Key_F);
    // Only the top edge is checked: the frame must be within reach again, wherever exactly it was
    // put.
    QTRY_VERIFY(f.frameGeometry().top() >= f.screen()->availableGeometry().top());
  }

 private:
  // As a member it lasts through all the tests, which run with this folder as the current one.
  QTemporaryDir workDir_;
};

QTEST_MAIN(WindowExtrasTest)
#include "window_extras_test.moc"
