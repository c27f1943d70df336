// The window's small models without a window: the commands' keys and availability, the zoom,
// the recent-files list, the text of key I's box and the File dialog's preview text.

#include <sys/stat.h>

#include <QTemporaryDir>
#include <QtTest>

#include "app/command_state.h"
#include "app/file_preview_text.h"
#include "app/fixtures.h"
#include "app/local_path.h"
#include "app/recent_files.h"
#include "app/sauce_box.h"
#include "app/zoom_model.h"

using namespace tapestra;
using namespace tapestra::app;

// Checks the window's small models by calling them directly, with no window built. Each slot makes
// its own model or temporary folder, so no state passes from one test to another and their order
// does not matter. Slots ending in _data fill a table, and Qt Test runs the slot of the same name
// once per row, which fetches the columns by name. Most tests drive one object through a sequence
// in which a later check depends on the calls before it, so steps cannot be moved freely.
class WindowModelsTest : public QObject {
  Q_OBJECT

 private slots:
  // The factor is the largest whole number at which the page fits both ways: 1481/240 and 1000/150
  // both round down to 6. It is held between 1 and 8, so a page larger than its area still gets 1,
  // and an empty page gives 1 instead of a division by zero.
  void fitFactor_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("areaW");
    QTest::addColumn<int>("areaH");
    QTest::addColumn<int>("factor");
    QTest::newRow("tiny page, large screen") << 240 << 150 << 1481 << 1000 << 6;
    QTest::newRow("exactly twice") << 640 << 400 << 1280 << 800 << 2;
    QTest::newRow("one pixel short") << 640 << 400 << 1279 << 800 << 1;
    QTest::newRow("height decides") << 240 << 150 << 5000 << 310 << 2;
    QTest::newRow("capped at 8") << 10 << 10 << 5000 << 5000 << 8;
    QTest::newRow("larger than the area") << 640 << 400 << 300 << 200 << 1;
    QTest::newRow("empty page") << 0 << 0 << 800 << 600 << 1;
    QTest::newRow("empty area") << 240 << 150 << 0 << 0 << 1;
  }
  void fitFactor() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, areaW);
    QFETCH(int, areaH);
    QFETCH(int, factor);
    QCOMPARE(ZoomModel::fitFactor({w, h}, {areaW, areaH}), factor);
  }

  // Each letter names one command and each command has at most one letter; nothing else (not a
  // lower-case letter: the window upper-cases first) names a command.
  void commandKeys() {
    const QString letters = "HMBFOVSDPXJIRGW";
    // The set catches two letters that lead to the same command, which the round trip through
    // keyOfCommand alone would report less directly.
    QSet<int> seen;
    for (const QChar letter : letters) {
      const auto command = commandOfKey(letter.unicode());
      QVERIFY2(command, qPrintable(QString(letter)));
      QCOMPARE(keyOfCommand(*command), char(letter.unicode()));
      QVERIFY(!seen.contains(int(*command)));
      seen.insert(int(*command));
    }
    for (const char32_t other : {U'v', U'A', U'Q', U' ', U'7', U'+', U'\r', U'\u00e9'})
      QVERIFY(!commandOfKey(other));
    // A command without a letter answers with the zero character, so callers have to test for 0
    // before showing or matching a key.
    for (const Command buttonOnly : {Command::Preview, Command::Set, Command::Reset})
      QCOMPARE(keyOfCommand(buttonOnly), char(0));
  }

  // What is available follows the session's state: a file for Play and Record, a drawn page for
  // Save and Print, a piece of Scene view for Save alone.
  void commandAvailability() {
    CommandState state;
    // Gives four digits in the order Play, Record, Save, Print, so "1110" means that Print alone
    // is off.
    auto available = [&state] {
      QString s;
      for (const Command c : {Command::Play, Command::Record, Command::Save, Command::Print})
        s += state.available(c) ? '1' : '0';
      return s;
    };
    QCOMPARE(available(), QString("0000"));
    QVERIFY(state.available(Command::File) && state.available(Command::Font) &&
            state.available(Command::Sauce) && state.available(Command::Set));
    QCOMPARE(state.unavailableMessage(Command::Play), kNoFileSelected);
    QCOMPARE(state.unavailableMessage(Command::Record), kNoFileSelected);
    QCOMPARE(state.unavailableMessage(Command::Save), kNoImageExisting);
    QCOMPARE(state.unavailableMessage(Command::Print), kNoImageExisting);
    state.setFileChosen(true);
    QCOMPARE(available(), QString("1100"));
    state.setPictureDrawn(true);
    QCOMPARE(available(), QString("1111"));
    state.setPictureDrawn(false);
    // The piece is set after the picture is cleared because clearing the picture drops the piece
    // as well; in the other order this would read "1100".
    state.setScenePiece(true);
    QCOMPARE(available(), QString("1110"));
    state.setPictureDrawn(false);  // a playback's start ends the piece's Save too
    QCOMPARE(available(), QString("1100"));
    state.setFileChosen(false);
    QCOMPARE(available(), QString("0000"));
  }

  void zoomStepsClampAndStore() {
    ZoomModel z;
    QCOMPARE(z.stored(), 1);
    const Size page{240, 150}, area{1481, 1000};
    z.zoomOut(page, area);
    QCOMPARE(z.factor(page, area), 1);
    // Twelve steps from 1 would reach 13, so the result 8 shows the upper clamp, as the zoomOut
    // above shows the lower one.
    for (int i = 0; i < 12; ++i) z.zoomIn(page, area);
    QCOMPARE(z.factor(page, area), 8);
    z.setFit();
    QCOMPARE(z.factor(page, area), 6);
    QCOMPARE(z.stored(), ZoomModel::kFitStored);
    // The step starts at the fitted 6 and gives 7. Had it started from the 8 reached before Fit,
    // the clamp would have left it at 8.
    z.zoomIn(page, area);  // from the fitted factor, leaving Fit
    QVERIFY(!z.fit());
    QCOMPARE(z.factor(page, area), 7);
    // Stored values outside the range fall back to 1 and are not clamped to the nearest limit: 9
    // gives 1, not 8. The value 0 below is valid and means Fit.
    for (int bad : {-1, 9, 1000}) {
      z.restore(bad);
      QCOMPARE(z.stored(), 1);
    }
    z.restore(0);
    QVERIFY(z.fit());
    z.restore(5);
    QCOMPARE(z.factor(page, area), 5);
  }

  void recentListRules() {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    RecentFiles r;
    // The newest entry goes to the front and the oldest falls off the end: after f0 to f11, the
    // ten left run from f11 down to f2.
    for (int i = 0; i < 12; ++i) r.add(d + "/f" + std::to_string(i) + ".ans");
    QCOMPARE(r.entries().size(), RecentFiles::kMaxEntries);
    QCOMPARE(r.entries().front(), d + "/f11.ans");
    QCOMPARE(r.entries().back(), d + "/f2.ans");
    // The same file by another spelling is one entry, moved to the front.
    r.add(d + "/sub/../f5.ans");
    QCOMPARE(r.entries().size(), RecentFiles::kMaxEntries);
    QCOMPARE(r.entries().front(), d + "/f5.ans");
    QCOMPARE(std::count(r.entries().begin(), r.entries().end(), d + "/f5.ans"), 1);
    r.remove(d + "/./f11.ans");
    QCOMPARE(r.entries().size(), RecentFiles::kMaxEntries - 1);
    // A stored list loses its blanks and repeats and keeps ten at most.
    std::vector<std::string> stored = {"", d + "/a", d + "/a", d + "/b"};
    for (int i = 0; i < 20; ++i) stored.push_back(d + "/n" + std::to_string(i));
    // The order of the stored list is kept, so the ten that remain are a, b and n0 to n7.
    const RecentFiles loaded(stored);
    QCOMPARE(loaded.entries().size(), RecentFiles::kMaxEntries);
    QCOMPARE(loaded.entries()[0], d + "/a");
    QCOMPARE(loaded.entries()[1], d + "/b");
    // Only regular files count as there.
    QVERIFY(testing::writeFile(dir.filePath("real.ans"), "x"));
    QVERIFY(RecentFiles::exists(d + "/real.ans"));
    QVERIFY(!RecentFiles::exists(d + "/gone.ans"));
    QVERIFY(!RecentFiles::exists(d));
  }

  void sauceText() {
    render::SauceInfo none;
    QCOMPARE(QString::fromStdString(sauceBoxText(none)), QString("No SAUCE record."));
    render::SauceInfo info;
    info.fileBytes = 300;
    info.artBytes = 100;
    render::SauceRecord r;
    r.title = "T";
    r.date = "1996051";  // not a date: shown as stored
    r.fileSize = 100;
    r.flags = 3 << 1;  // letter-spacing bits 11: meaningless
    info.record = r;
    info.warnings = {"FileSize is past the end of the file"};
    // The box's lines are parted by carriage returns, not by line feeds as in the preview text
    // below.
    const QStringList lines = QString::fromStdString(sauceBoxText(info)).split(QChar(13));
    QCOMPARE(lines[0], QString("Title: T"));
    QVERIFY(lines.contains("Date: 1996051"));
    QVERIFY(lines.contains("Size: 100 bytes (file: 300, art: 100)"));
    QVERIFY(lines.contains("Font: (none)"));
    QVERIFY(lines.contains("Comments: none"));
    // The value 3 << 1 is 6: bit 0 is clear, which reads as iCE colors off, and the aspect bits
    // above the spacing are clear too.
    QVERIFY(lines.contains("Flags: iCE colors off, letter spacing not given, aspect none"));
    QCOMPARE(lines.back(), QString("Warning: FileSize is past the end of the file"));
  }

  void filePreview_data() {
    QTest::addColumn<QString>("fixture");  // in tests/data/sauce
    QTest::addColumn<QString>("text");
    QTest::newRow("record with every field")
        << "comments1.ans"
        << "comments1.ans\n255 bytes\nTest art by tapestra\nGroup: tests\nDate: 2024-01-31";
    QTest::newRow("CP437 title")
        << "cp437_title.ans"
        << QString::fromUtf8(
               "cp437_title.ans\n186 bytes\nCaf\u00e9 \u2591\u2592\u2593\u2588 \u00a25 by "
               "J\u00f6rg\nGroup: tests\nDate: 2024-01-31");
    // A SAUCE record is 128 bytes long, so this file is nothing but its record.
    QTest::newRow("empty fields") << "exactly_128.ans"
                                  << "exactly_128.ans\n128 bytes\n(no title or author)";
    QTest::newRow("date that is none") << "bad_flags_and_date.ans"
                                       << "bad_flags_and_date.ans\n186 bytes\nTest art by "
                                          "tapestra\nGroup: tests\nDate: 199905 8";
    QTest::newRow("no record") << "marker_only.ans"
                               << "marker_only.ans\n76 bytes\nNo SAUCE record.";
  }

  void filePreview() {
    QFETCH(QString, fixture);
    QFETCH(QString, text);
    const QString path = QString(TAPESTRA_TEST_DATA) + "/sauce/" + fixture;
    QCOMPARE(QString::fromStdString(filePreviewText(localPath(path))), text);
  }

  void filePreviewOfWhatIsNoFile() {
    QTemporaryDir dir;
    QCOMPARE(filePreviewText(""), std::string());
    QCOMPARE(filePreviewText(localPath(dir.filePath("gone.ans"))), std::string());
    QCOMPARE(filePreviewText(localPath(dir.path())), std::string());
    // A pipe under the cursor would block a reader forever; it is never opened.
    const QString pipe = dir.filePath("pipe.ans");
    // The result is checked because a failed mkfifo would leave no file there, and the empty
    // preview would then prove nothing about pipes.
    QCOMPARE(::mkfifo(localPath(pipe).c_str(), 0600), 0);
    QCOMPARE(filePreviewText(localPath(pipe)), std::string());
    QVERIFY(testing::writeFile(dir.filePath("one.ans"), "x"));
    QCOMPARE(filePreviewText(localPath(dir.filePath("one.ans"))),
             std::string("one.ans\n1 byte\nNo SAUCE record."));
  }
};

// The class is declared in a .cpp file, so its moc output has to be included here for the slots to
// be found and run.
QTEST_MAIN(WindowModelsTest)
#include "window_models_test.moc"
