// Scene view in the window, driven headless: the setting and its key, the canvas picture the
// display area shows after Play, Save writing that picture, and the page view left as it was.

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/picture_widget.h"
#include "app/scripted_dialogs.h"
#include "app/test_window.h"
#include "platform/same_colours.h"
#include "session/scene.h"

using namespace tapestra;
using namespace tapestra::app;
using namespace tapestra::app::testing;

namespace {

// 100 columns wide by its record, with iCE colours (blink as bright background) and 40 rows:
// nothing the 80 x 25 page could show as the canvas does.
QByteArray wideArt() {
  QByteArray art = "\x1b[5;44m" + QByteArray(100, 'W') + "\x1b[0m";
  for (int i = 0; i < 40; ++i)
    art += "\x1b[3" + QByteArray::number(1 + i % 7) + "mrow " + QByteArray::number(i) + "\r\n";
  auto field = [](const QByteArray& text, int size) {
    return text.left(size) + QByteArray(size - std::min<int>(size, int(text.size())), ' ');
  };
  QByteArray record = "SAUCE00" + field("Wide", 35) + field("Me", 20) + field("", 20) + "20260101";
  const quint32 size = quint32(art.size());
  for (int i = 0; i < 4; ++i) record.append(char((size >> (8 * i)) & 0xff));
  record.append(char(1)).append(char(1));                            // character, ANSI
  record.append(QByteArray("\x64\x00\x28\x00\x00\x00\x00\x00", 8));  // 100 x 40
  record.append(char(0)).append(char(1));                            // no comments; iCE
  record.append(QByteArray(22, '\0'));
  Q_ASSERT(record.size() == 128);
  return art + '\x1a' + record;
}

QImage shown(PictureWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The picture writeScenePicture writes of the whole file, read back.
QImage renderedWhole(const QString& art, const QString& png) {
  session::SceneBuilder scene(art.toStdString(), session::SceneOptions());
  scene.finish();
  session::writeScenePicture(scene, 1, session::PictureFormat::Png, png.toStdString());
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class SceneViewTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString art_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QDir::setCurrent(dir_.path());
    art_ = dir_.filePath("wide.ans");
    QVERIFY(writeFile(art_, wideArt()));
  }

  // Off at the first run; key W and the menu entry toggle it, and the next run starts as left.
  void settingTogglesAndPersists() {
    auto settings = std::make_shared<TemporarySettings>();
    {
      TestWindow w(settings);
      MainWindow& f = *w.form;
      QVERIFY(!f.sceneView());
      w.open(art_);
      QVERIFY(f.displayArea->viewBox->isVisible());
      QVERIFY(!f.displayArea->sceneBox->isVisible());
      QTest::keyClick(&f, 'w');
      QVERIFY(f.sceneView());
      QVERIFY(f.displayArea->sceneBox->isVisible());
      QVERIFY(!f.displayArea->viewBox->isVisible());
      QCOMPARE(w.dialogs->beeps, 0);
      std::unique_ptr<QMenu> menu = f.displayMenu();
      QAction* entry = menuEntry(*menu, "sceneView");
      QVERIFY(entry && entry->isCheckable() && entry->isChecked());
      QVERIFY(entry->text().startsWith(kSceneViewText));
      QVERIFY(helpText().contains(" W = Scene view"));
    }
    {
      TestWindow w(settings);
      QVERIFY(w.form->sceneView());
      std::unique_ptr<QMenu> menu = w.form->displayMenu();
      menuEntry(*menu, "sceneView")->trigger();
      QVERIFY(!w.form->sceneView());
    }
    TestWindow w(settings);
    QVERIFY(!w.form->sceneView());
  }

  // Black until Play, then the canvas picture of the whole piece, pixel for pixel the picture
  // writeScenePicture writes; statistics, page and messages are those of a run without it.
  void playShowsTheCanvasPictureAndLeavesThePageAsItWas() {
    TestWindow page;
    page.open(art_);
    page.form->run(Command::Play);

    TestWindow w;
    MainWindow& f = *w.form;
    f.setSceneView(true);
    w.open(art_);
    const QImage before = shown(*f.displayArea->sceneBox);
    QVERIFY(!before.isNull());
    QCOMPARE(before.width(), 800);
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) QCOMPARE(before.pixel(x, y), qRgb(0, 0, 0));

    f.run(Command::Play);
    const QImage expected = renderedWhole(art_, dir_.filePath("expected.png"));
    QCOMPARE(expected.size(), QSize(800, 41 * 16));
    QCOMPARE(f.displayArea->sceneBox->size(), expected.size());
    QCOMPARE(shown(*f.displayArea->sceneBox), expected);
    QVERIFY(expected.pixelColor(0, 0) == QColor(85, 85, 255));  // iCE: bright blue

    QCOMPARE(f.controlPanel->charLabel->text(), page.form->controlPanel->charLabel->text());
    QCOMPARE(f.controlPanel->escLabel->text(), page.form->controlPanel->escLabel->text());
    QCOMPARE(w.dialogs->messages, page.dialogs->messages);
    QCOMPARE(w.dialogs->beeps, page.dialogs->beeps);
    QVERIFY(tapestra::testing::sameColours(f.engine().pagePicture(),
                                           page.form->engine().pagePicture()));
    QVERIFY(f.controlPanel->saveButton->isEnabled());

    // Zoomed like the page: whole factors, crisp squares.
    f.setZoom(2);
    QCOMPARE(f.displayArea->sceneBox->size(), expected.size() * 2);
    const QImage zoomed = shown(*f.displayArea->sceneBox);
    QCOMPARE(zoomed.pixel(1, 1), expected.pixel(0, 0));
    QCOMPARE(zoomed.pixel(2 * 10 + 1, 2 * 20 + 1), expected.pixel(10, 20));
    f.setZoom(1);

    // Leaving Scene view brings the page back as the playback left it.
    f.setSceneView(false);
    QVERIFY(f.displayArea->viewBox->isVisible());
    QVERIFY(!f.displayArea->sceneBox->isVisible());
  }

  // Save writes the whole picture, PNG or GIF by the name, the same pixels the view shows;
  // an existing file is asked about first.
  void saveWritesTheWholePicture() {
    TestWindow w;
    MainWindow& f = *w.form;
    f.setSceneView(true);
    w.open(art_);
    f.run(Command::Play);
    const QImage expected = renderedWhole(art_, dir_.filePath("whole.png"));

    w.dialogs->saveFileAnswers.push_back(dir_.filePath("saved"));
    f.run(Command::Save);
    QCOMPARE(w.dialogs->saveFileCalls.back().fileName, QString("wide.png"));
    QCOMPARE(readFile(dir_.filePath("saved.png")), readFile(dir_.filePath("whole.png")));

    w.dialogs->saveFileAnswers.push_back(dir_.filePath("saved.gif"));
    f.run(Command::Save);
    const QImage gif(dir_.filePath("saved.gif"), "GIF");
    QCOMPARE(gif.convertToFormat(QImage::Format_RGB32), expected);

    // Declining the overwrite leaves the file as it was.
    QVERIFY(writeFile(dir_.filePath("kept.png"), "old"));
    w.dialogs->saveFileAnswers.push_back(dir_.filePath("kept.png"));
    w.dialogs->confirmAnswers.push_back(Answer::No);
    f.run(Command::Save);
    QCOMPARE(w.dialogs->confirms.back().text, QString("File exists. Overwrite ?"));
    QCOMPARE(readFile(dir_.filePath("kept.png")), QByteArray("old"));

    // A folder that is not there: the reason, and nothing claimed written.
    w.dialogs->saveFileAnswers.push_back(dir_.filePath("no/such/folder/x.png"));
    f.run(Command::Save);
    QVERIFY(w.dialogs->messages.back().startsWith("File Error"));
    QVERIFY(w.dialogs->beeps > 0);
  }

  // The canvas's row limit ends its drawing with the reason after the playback, which itself
  // runs to its end as always.
  void theCanvasLimitIsReportedAfterThePlayback() {
    const QString far = dir_.filePath("far.ans");
    QVERIFY(writeFile(far, "A\x1b[2000000BX"));
    TestWindow w;
    w.form->setSceneView(true);
    w.open(far);
    w.form->run(Command::Play);
    QVERIFY(!w.dialogs->messages.isEmpty());
    QVERIFY2(w.dialogs->messages.back().contains("1000000 rows"),
             qPrintable(w.dialogs->messages.back()));
    QCOMPARE(w.form->displayArea->sceneBox->size(), QSize(640, 16));
  }

  // A file of another format plays in Scene view, drawn whole, with a word about it the first
  // time only; an ANSI file after it plays on the page as always.
  void otherFormatsPlayInSceneView() {
    const QString bin = dir_.filePath("screen.bin");
    QByteArray pairs;
    for (int i = 0; i < 160 * 3; ++i) pairs.append(char(0xB0 + i % 3)).append(char(i % 256));
    QVERIFY(writeFile(bin, pairs));
    TestWindow w;
    MainWindow& f = *w.form;
    w.open(bin);
    QVERIFY(!f.sceneView());
    f.run(Command::Play);
    QVERIFY(f.sceneView());
    QCOMPARE(w.dialogs->messages, QStringList{kSceneOnlyText});
    const QImage expected = renderedWhole(bin, dir_.filePath("bin.png"));
    QCOMPARE(expected.size(), QSize(1280, 48));
    QCOMPARE(shown(*f.displayArea->sceneBox), expected);
    // Save writes the piece as Scene view shows it; Print has no page to print.
    QVERIFY(f.controlPanel->saveButton->isEnabled());
    QVERIFY(!f.controlPanel->printButton->isEnabled());
    w.dialogs->saveFileAnswers.push_back(dir_.filePath("saved-bin"));
    f.run(Command::Save);
    QCOMPARE(readFile(dir_.filePath("saved-bin.png")), readFile(dir_.filePath("bin.png")));
    f.setSceneView(false);
    QVERIFY(!f.controlPanel->saveButton->isEnabled());
    f.run(Command::Play);
    QCOMPARE(w.dialogs->messages.size(), 1);
    QCOMPARE(shown(*f.displayArea->sceneBox), expected);
    w.open(art_);
    f.run(Command::Play);
    QCOMPARE(w.dialogs->messages.size(), 1);
    QVERIFY(f.controlPanel->saveButton->isEnabled());
  }
};

QTEST_MAIN(SceneViewTest)
#include "scene_view_test.moc"
