// The Record command of the window, driven headless with scripted dialogs and a clock that never
// waits: key R writes the file tapestra-cli record writes, Esc ends a recording early with a
// valid animation, the rate dialog's values are kept between runs.

// Before Qt's headers, whose "emit" would stand for nothing in it.
#include "gif/gif_read_oracle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/record_rate_dialog.h"
#include "app/scripted_dialogs.h"
#include "app/test_window.h"
#include "gif/gif_image.h"
#include "platform/same_colours.h"
#include "session/display_picture.h"

using namespace tapestra;
using namespace tapestra::app;
using namespace tapestra::app::testing;
using std::chrono::nanoseconds;

namespace {

using tapestra::testing::sameColours;

// A clock that never waits and runs a script at every sleep.
class ScriptedClock : public session::PacingClock {
 public:
  nanoseconds now() override { return now_; }
  void sleepFor(nanoseconds d) override {
    now_ += d;
    if (onSleep) onSleep(now_);
  }
  std::function<void(nanoseconds)> onSleep;

 private:
  nanoseconds now_{0};
};

struct Window : TestWindow {
  explicit Window(const QString& settingsFile,
                  std::shared_ptr<ScriptedClock> paced = std::make_shared<ScriptedClock>())
      : TestWindow(settingsFile, [paced](MainWindow& f) { f.setRecordingClock(paced); }),
        clock(std::move(paced)) {}
  // Key R with the name and the rate answered.
  void record(const QString& name, const session::RecordOptions& options) {
    dialogs->saveFileAnswers.push_back(name);
    dialogs->recordRateAnswers.push_back(options);
    QTest::keyClick(form.get(), Qt::Key_R);
  }
  std::shared_ptr<ScriptedClock> clock;
};

session::RecordOptions rate(int baud, int fps, int hold) {
  session::RecordOptions o;
  o.baud = baud;
  o.fps = fps;
  o.holdHundredths = hold;
  return o;
}

std::vector<std::uint8_t> bytesOf(const QString& path) {
  const QByteArray b = readFile(path);
  return {b.begin(), b.end()};
}

// What the animation shows at its end, each image laid over the ones before it ("do not
// dispose"), read by our reader; and the delay of the last image.
struct Ending {
  Bitmap screen;
  int images = 0;
  int lastDelay = -1;
  int duration = 0;  // all delays
};

Ending endingOf(const std::vector<std::uint8_t>& bytes) {
  gif::GifImage gif;
  MemoryStream in(bytes);
  gif.LoadFromStream(in);
  Ending e;
  e.screen = Bitmap(gif.Width(), gif.Height(), PixelFormat::Device);
  e.images = gif.Images().Count();
  for (int i = 0; i < e.images; ++i) {
    const gif::GifSubImage& s = *gif.Images().SubImages(i);
    const gif::GifGraphicControlExtension* gce = s.GraphicControlExtension();
    const gif::GifColorMap& table = s.LocalColorTable().EntryCount() > 0
                                        ? static_cast<const gif::GifColorMap&>(s.LocalColorTable())
                                        : gif.Header().GlobalColorTable();
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) {
        const int v = s.Data()[y * s.Width() + x];
        if (gce && gce->Transparent() && v == gce->TransparentColorIndex) continue;
        e.screen.setPixel(s.Left() + x, s.Top() + y, colorOnly(table.Colors(v)));
      }
    e.lastDelay = gce ? gce->DelayTime : -1;
    e.duration += std::max(e.lastDelay, 0);
  }
  return e;
}

}  // namespace

class RecordWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QDir::setCurrent(dir_.path());
    art_ = dir_.filePath("scroll.ans");
    // Two pages and more: the view scrolls in the animation.
    QVERIFY(writeFile(art_, onePageArt() + rowsArt(32)));
  }

  // Key R: the save dialog's name with Save's rules, the rate, the recording; the file is the
  // one tapestra-cli record writes for the same options. An existing file is asked about.
  void keyRWritesTheFileOfTheCommandLine() {
    Window w(dir_.filePath("equal.ini"));
    MainWindow& f = *w.form;
    w.open(art_);
    f.controlPanel->playSaveBox->setChecked(true);   // a recording writes no page files
    f.controlPanel->slowDownField->setValue(10000);  // nor waits for the slow-down field
    f.setSlowDownUnit(std::chrono::milliseconds(10));
    QStringList modes;
    w.clock->onSleep = [&](nanoseconds) {
      if (modes.isEmpty())
        modes << f.controlPanel->modeLabel->text() << QString::number(f.recording());
    };
    w.record(dir_.filePath("window"), rate(19200, 20, 150));
    QCOMPARE(w.dialogs->saveFileCalls.size(), std::size_t(1));
    QCOMPARE(w.dialogs->saveFileCalls[0].fileName, QString("scroll.gif"));
    QCOMPARE(w.dialogs->recordRateCalls.size(), std::size_t(1));
    QVERIFY(w.dialogs->recordRateCalls[0].current == session::RecordOptions());
    QCOMPARE(w.dialogs->recordRateCalls[0].bytes, qint64(QFileInfo(art_).size()));
    QCOMPARE(w.dialogs->messages, QStringList());
    QCOMPARE(modes, (QStringList{QString(kModeRecord), "1"}));
    QVERIFY(helpText().contains(" R = Record"));
    QVERIFY(!f.playing());
    QCOMPARE(f.controlPanel->modeLabel->text(), QString(render::kModeReady));
    QVERIFY(f.controlPanel->saveButton->isEnabled());
    QCOMPARE(f.controlPanel->slowDownField->value(), 10000);

    const QString windowFile = dir_.filePath("window.GIF");  // Save's ".GIF" rule
    QVERIFY(QFileInfo::exists(windowFile));
    QVERIFY(QDir(dir_.path()).entryList({"window0*", "scroll0*"}).isEmpty());
    const QString cliFile = dir_.filePath("cli.gif");
    QString errors;
    QCOMPARE(runProgram(TAPESTRA_CLI,
                        {"record", art_, "--out", cliFile, "--baud", "19200", "--fps", "20",
                         "--hold", "1.5", "--font", "tiny"},
                        &errors),
             0);
    const auto window = bytesOf(windowFile);
    QVERIFY(window.size() > 100);
    QVERIFY(window == bytesOf(cliFile));
    QVERIFY(gif::testing::giflibDecode(window).ok());
    // The end of the animation is what the window shows.
    QVERIFY(sameColours(endingOf(window).screen, session::displayPicture(f.engine())));

    // Again under the same name: No keeps the file, and no rate is asked for.
    w.dialogs->clearRecords();
    w.dialogs->confirmAnswers.push_back(Answer::No);
    w.record(dir_.filePath("window"), rate(300, 1, 0));
    QCOMPARE(w.dialogs->confirms.size(), std::size_t(1));
    QCOMPARE(w.dialogs->confirms[0].text, QString(session::kFileExists));
    QVERIFY(w.dialogs->recordRateCalls.empty());
    QVERIFY(bytesOf(windowFile) == window);
    w.dialogs->recordRateAnswers.clear();

    // A .webp name keeps its ending and gets the WebP of the same recording as the command's.
    w.dialogs->clearRecords();
    w.record(dir_.filePath("window.WebP"), rate(19200, 20, 150));
    const QString cliWebp = dir_.filePath("cli.webp");
    QCOMPARE(runProgram(TAPESTRA_CLI,
                        {"record", art_, "--out", cliWebp, "--baud", "19200", "--fps", "20",
                         "--hold", "1.5", "--font", "tiny"},
                        &errors),
             0);
    const auto webp = bytesOf(dir_.filePath("window.WebP"));
    QVERIFY(webp.size() > 100);
    QVERIFY(std::string(webp.begin() + 8, webp.begin() + 12) == "WEBP");
    QVERIFY(webp == bytesOf(cliWebp));
  }

  // Esc from the pacing's wait: the recording ends there and keeps a valid animation with fewer
  // frames, ending with the display at the stop, held.
  void escEndsARecordingAndKeepsIt() {
    Window w(dir_.filePath("esc.ini"));
    MainWindow& f = *w.form;
    w.open(art_);
    const auto options = rate(2400, 25, 200);
    w.record(dir_.filePath("full.gif"), options);
    const Ending full = endingOf(bytesOf(dir_.filePath("full.gif")));

    bool sent = false;
    const nanoseconds start = w.clock->now();
    w.clock->onSleep = [&](nanoseconds t) {
      if (!sent && t - start >= std::chrono::milliseconds(600)) {
        sent = true;
        QTest::keyClick(&f, Qt::Key_Escape);
      }
    };
    w.dialogs->clearRecords();
    w.record(dir_.filePath("stopped.gif"), options);
    QVERIFY(sent);
    QVERIFY(!f.playing());
    QCOMPARE(w.dialogs->messages, QStringList());
    QCOMPARE(w.dialogs->beeps, 0);  // Esc was the recording's, not a key of the window
    const qint64 played = f.engine().state().charCount;
    QVERIFY(played > 0);
    QVERIFY(played < QFileInfo(art_).size());

    const auto stopped = bytesOf(dir_.filePath("stopped.gif"));
    const auto oracle = gif::testing::giflibDecode(stopped);
    QVERIFY(oracle.ok());
    const Ending e = endingOf(stopped);
    QCOMPARE(int(oracle.images.size()), e.images);
    QVERIFY(e.images < full.images);
    // Held (with the rest of its frame time when the last frame before the stop looks the same).
    QVERIFY(e.lastDelay >= options.holdHundredths);
    // It lasts until the stop (0.6 s of the line), on the frame grid, and then the hold.
    QVERIFY2(std::abs(e.duration - (60 + options.holdHundredths)) <= 4,
             qPrintable(QString::number(e.duration)));
    QVERIFY(sameColours(e.screen, session::displayPicture(f.engine())));
    QVERIFY(!sameColours(e.screen, full.screen));
  }

  // X during a recording: it ends, the animation is written, then the close question comes.
  void closeKeyEndsARecordingThenAsks() {
    Window w(dir_.filePath("close.ini"));
    MainWindow& f = *w.form;
    w.open(art_);
    w.clock->onSleep = [&](nanoseconds) {
      w.clock->onSleep = nullptr;
      QTest::keyClick(&f, Qt::Key_X);
    };
    w.dialogs->confirmAnswers.push_back(Answer::No);
    w.record(dir_.filePath("closed.gif"), rate(1200, 25, 100));
    QCOMPARE(w.dialogs->confirms.size(), std::size_t(1));
    QCOMPARE(w.dialogs->confirms[0].text, QString(kCloseQuestion));
    QVERIFY(f.isVisible());
    QVERIFY(gif::testing::giflibDecode(bytesOf(dir_.filePath("closed.gif"))).ok());
  }

  // The rate dialog starts from the last rate chosen, also in the next run; cancelling it
  // records nothing. The menu entry does what the key does.
  void theRateIsRemembered() {
    const QString settings = dir_.filePath("remember.ini");
    const auto chosen = rate(2400, 10, 250);
    {
      Window w(settings);
      w.open(art_);
      w.record(dir_.filePath("first.gif"), chosen);
      QVERIFY(QFileInfo::exists(dir_.filePath("first.gif")));
    }
    Window w(settings);
    w.open(art_);
    w.dialogs->saveFileAnswers.push_back(dir_.filePath("second.gif"));
    w.dialogs->recordRateAnswers.push_back(std::nullopt);
    auto menu = w.form->displayMenu();
    QAction* record = menuEntry(*menu, "record");
    QVERIFY(record && record->isEnabled());
    QCOMPARE(record->text().remove('&'), QString("Record...\tR"));  // shows its key
    record->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(w.dialogs->recordRateCalls.size(), std::size_t(1));
    QVERIFY(w.dialogs->recordRateCalls[0].current == chosen);
    QVERIFY(!QFileInfo::exists(dir_.filePath("second.gif")));
    QVERIFY(w.form->controlPanel->saveButton->isEnabled() ==
            false);  // nothing played yet in this window
    QCOMPARE(w.dialogs->messages, QStringList());

    // Without a file: the key says so, the menu entry is off.
    Window empty(dir_.filePath("empty.ini"));
    QTest::keyClick(empty.form.get(), Qt::Key_R);
    QCOMPARE(empty.dialogs->messages, QStringList{kNoFileSelected});
    QVERIFY(!menuEntry(*empty.form->displayMenu(), "record")->isEnabled());
  }

  // A name that cannot be written: nothing is played, the box says why, the window goes on.
  void anUnwritableNameIsReported() {
    Window w(dir_.filePath("unwritable.ini"));
    w.open(art_);
    w.record(dir_.filePath("no-such-folder/anim.gif"), rate(9600, 25, 300));
    QCOMPARE(w.dialogs->beeps, 1);
    QCOMPARE(w.dialogs->messages.size(), 1);
    QVERIFY(w.dialogs->messages[0].startsWith(QString(session::kFileError) + QChar(13)));
    QVERIFY(w.dialogs->messages[0].contains("anim.gif not written: "));
    QVERIFY(!w.form->playing());
    QCOMPARE(w.form->engine().state().charCount, 0);
  }

  // The dialog shows the values it is given and the time the recording takes, and gives back
  // what is chosen; a rate it does not offer becomes the default.
  void rateDialog() {
    RecordRateDialog d(rate(9600, 12, 125), 96000);
    QCOMPARE(d.baud()->currentText(), QString("9600"));
    QCOMPARE(d.fps()->value(), 12);
    QCOMPARE(d.hold()->value(), 1.25);
    QCOMPARE(d.duration()->text(), QString("1 min 42 s"));  // 100 s of bytes and the hold
    QCOMPARE(d.baud()->count(), 10);
    d.baud()->setCurrentIndex(d.baud()->findText("115200"));
    d.fps()->setValue(50);
    d.hold()->setValue(0.5);
    QVERIFY(d.options() == rate(115200, 50, 50));
    QCOMPARE(d.duration()->text(), QString("9 s"));
    RecordRateDialog odd(rate(1234, 99, -5), 0);
    QVERIFY(odd.options() == session::RecordOptions());
  }

 private:
  QTemporaryDir dir_;
  QString art_;
};

QTEST_MAIN(RecordWindowTest)
#include "record_window_test.moc"
