// The transport in the window, driven headless: Space pauses and resumes a playback, Right,
// Down and Page Down play a byte, a line and up to the next page, the position slider seeks;
// the same in Scene view.

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/control_panel.h"
#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/test_window.h"

using namespace tapestra;
using namespace tapestra::app;
using namespace tapestra::app::testing;

namespace {

// Runs the steps one after the other, each `gap` ms after the one before, while the playback
// runs or waits paused; a playback still running after all of them and a while is stopped.
void script(MainWindow& f, std::vector<std::pair<int, std::function<void()>>> steps) {
  struct Chain {
    std::vector<std::pair<int, std::function<void()>>> steps;
    std::function<void(std::size_t)> run;
  };
  // The timer waiting for a step holds the chain; the chain only knows itself weakly.
  auto chain = std::make_shared<Chain>();
  chain->steps = std::move(steps);
  chain->run = [&f, weak = std::weak_ptr<Chain>(chain)](std::size_t i) {
    const auto c = weak.lock();
    if (!c || i >= c->steps.size()) return;
    QTimer::singleShot(c->steps[i].first, &f, [c, i] {
      c->steps[i].second();
      c->run(i + 1);
    });
  };
  chain->run(0);
  QTimer::singleShot(30000, &f, [&f] { f.engine().requestStop(); });
}

QImage display(MainWindow& f) {
  return f.displayArea->viewport()->grab().toImage();
}

}  // namespace

class TransportWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void pausesStepsAndSeeks() {
    QTemporaryDir dir;
    const QString art = dir.filePath("long.ans");
    const QByteArray bytes = rowsArt(3000);
    QVERIFY(writeFile(art, bytes));
    TestWindow w;
    MainWindow& f = *w.form;
    f.setSlowDownUnit(std::chrono::microseconds(20));
    w.open(art);
    QSlider& slider = *f.playbackBar->slider();
    QVERIFY(!slider.isEnabled());

    qint64 paused = -1;
    int pages = -1;
    QImage shown;
    const qint64 forward = bytes.size() / 2, back = bytes.size() / 5;
    const auto chars = [&] { return qint64(w.state().charCount); };
    const auto label = [&](QLabel* l) { return l->text(); };
    script(f, {
                  {50, [&] { QTest::keyClick(&f, Qt::Key_Space); }},
                  {100,
                   [&] {
                     QVERIFY(f.transport().paused());
                     QCOMPARE(label(f.controlPanel->modeLabel), QString(" Mode: PAUSE "));
                     paused = chars();
                     QVERIFY(paused > 0 && paused < bytes.size());
                     QCOMPARE(label(f.controlPanel->charLabel), QString("CHR: %1").arg(paused));
                     shown = display(f);
                   }},
                  // A second later nothing has moved.
                  {1000,
                   [&] {
                     QCOMPARE(chars(), paused);
                     QCOMPARE(display(f), shown);
                     QCOMPARE(slider.value(), int(paused));
                     QTest::keyClick(&f, Qt::Key_Right);
                   }},
                  {100,
                   [&] {
                     QCOMPARE(chars(), paused + 1);
                     QTest::keyClick(&f, Qt::Key_Down);
                   }},
                  {100,
                   [&] {
                     QCOMPARE(bytes[chars() - 1], '\n');  // just after a line's CR LF
                     pages = w.state().pageCount;
                     QTest::keyClick(&f, Qt::Key_PageDown);
                   }},
                  {100,
                   [&] {
                     QCOMPARE(w.state().pageCount, pages + 1);
                     QVERIFY(slider.isEnabled());
                     slider.setValue(int(forward));  // as a drag of the handle sets it
                   }},
                  {300,
                   [&] {
                     QCOMPARE(chars(), forward);
                     QCOMPARE(label(f.controlPanel->charLabel), QString("CHR: %1").arg(forward));
                     QVERIFY(display(f) != shown);
                     slider.setValue(int(back));  // backwards: again from the start
                   }},
                  {300,
                   [&] {
                     QCOMPARE(chars(), back);
                     QCOMPARE(slider.value(), int(back));
                     QCOMPARE(label(f.controlPanel->modeLabel), QString(" Mode: PAUSE "));
                     // The mouse reaches the slider while the playback keeps the rest deaf.
                     QTest::mouseClick(&slider, Qt::LeftButton, {},
                                       QPoint(slider.width() * 3 / 4, slider.height() / 2));
                   }},
                  {300,
                   [&] {
                     QVERIFY(slider.value() > int(back));
                     QCOMPARE(chars(), qint64(slider.value()));
                     QTest::keyClick(&f, Qt::Key_Space);
                   }},
              });
    f.run(Command::Play);
    QVERIFY(!f.playing());
    QCOMPARE(chars(), qint64(bytes.size()));
    QCOMPARE(label(f.controlPanel->modeLabel), QString(" Mode: Ready "));
    QCOMPARE(label(f.controlPanel->charLabel), QString("CHR: %1").arg(bytes.size()));
    QVERIFY(!slider.isEnabled());
    QCOMPARE(slider.value(), int(bytes.size()));
  }

  void escWhilePausedStops() {
    QTemporaryDir dir;
    const QString art = dir.filePath("long.ans");
    const QByteArray bytes = rowsArt(3000);
    QVERIFY(writeFile(art, bytes));
    TestWindow w;
    MainWindow& f = *w.form;
    f.setSlowDownUnit(std::chrono::microseconds(20));
    w.open(art);
    qint64 paused = -1;
    script(f, {
                  {50, [&] { QTest::keyClick(&f, Qt::Key_Space); }},
                  {100,
                   [&] {
                     paused = w.state().charCount;
                     QTest::keyClick(&f, Qt::Key_Escape);
                   }},
              });
    f.run(Command::Play);
    QVERIFY(!f.playing());
    QVERIFY(paused > 0);
    QCOMPARE(qint64(w.state().charCount), paused);
    QCOMPARE(f.controlPanel->modeLabel->text(), QString(" Mode: Ready "));
    QVERIFY(f.controlPanel->saveButton->isEnabled());
  }

  // The scene takes the bytes the playback takes: after a seek it shows the piece up to there.
  void sceneViewFollowsASeek() {
    QTemporaryDir dir;
    const QString art = dir.filePath("long.ans");
    const QByteArray bytes = rowsArt(3000);
    QVERIFY(writeFile(art, bytes));
    TestWindow w;
    MainWindow& f = *w.form;
    f.setSceneView(true);
    f.setSlowDownUnit(std::chrono::microseconds(20));
    w.open(art);
    const qint64 forward = bytes.size() * 3 / 4, back = bytes.size() / 4;
    int height = 0;
    script(f, {
                  {50, [&] { f.playbackBar->slider()->setValue(int(forward)); }},
                  {300,
                   [&] {
                     QCOMPARE(qint64(w.state().charCount), forward);
                     QCOMPARE(f.scene().scene()->bytesRead(), forward);
                     height = f.shownSize().height;
                     f.playbackBar->slider()->setValue(int(back));
                   }},
                  {300,
                   [&] {
                     QCOMPARE(f.scene().scene()->bytesRead(), back);
                     QVERIFY(f.shownSize().height < height);
                     QTest::keyClick(&f, Qt::Key_Space);
                   }},
              });
    f.run(Command::Play);
    QCOMPARE(qint64(w.state().charCount), qint64(bytes.size()));
    QVERIFY(f.shownSize().height > height);
  }
};

QTEST_MAIN(TransportWindowTest)
#include "transport_window_test.moc"
