// The main window driven headless: keys, enabling rules, the file commands, the font and
// cell-size controls, with every dialog answered by a script.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/picture_widget.h"
#include "app/scripted_dialogs.h"
#include "app/test_window.h"
#include "app/up_down.h"
#include "platform/version.h"

using namespace tapestra;
using namespace tapestra::app;
using namespace tapestra::app::testing;

namespace {

// Runs the real main window through keys, buttons and commands and checks what it shows, stores
// and writes. Window adds typing to the shared test window, whose scripted dialogs take their
// answers from queues and record messages, questions and beeps for the tests to compare. Answers
// must be queued before the command that asks for them, and an empty queue acts as a cancelled
// dialog. Each test builds its own window and, where it needs files, its own temporary folder; the
// working folder is the one thing they share, set once before the first test. A playback has
// finished by the time the command that started it returns.
struct Window : TestWindow {
  using TestWindow::TestWindow;

  // Types a character as the user would: into the focused control, the window previewing it.
  void type(char ch) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != form.get()) target = form.get();
    QTest::keyClick(target, ch);
  }
  // Serves keys that have no plain character to type, such as Return.
  void typeKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != form.get()) target = form.get();
    QTest::keyClick(target, key);
  }

  // The panel is one pixel larger than the cell on each side and touches the bottom of the
  // viewport: a 3 x 6 cell gives a 5 x 8 panel whose top is 8 above the lower edge. It is computed
  // from the current cell and viewport, so call it after the change under test.
  QRect expectedProbePanel() {
    return QRect(1, form->displayArea->viewport()->height() - state().cellHeight - 2,
                 state().cellWidth + 2, state().cellHeight + 2);
  }
};

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this slot once, before the others. The folder is checked first because tests that
  // use the current folder would otherwise write wherever the program was started.
  void initTestCase() {
    // The tests play and save in temporary folders; nothing may land in the working folder.
    QVERIFY(workDir_.isValid());
    QDir::setCurrent(workDir_.path());
  }

  void controlsAsDesigned() {
    Window w;
    MainWindow& f = *w.form;
    QCOMPARE(f.windowTitle(), QString(" Tapestra 1.0"));
    QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(f.windowFlags() & Qt::WindowSystemMenuHint);

    // A null text marks a control that has no caption to compare, while an empty one must really
    // be empty.
    struct Control {
      const char* name;
      const char* text;
      int x, y;
      bool enabled;
    };
    const Control controls[] = {
        {"modeLabel", " Mode: Ready ", 8, 8, true},
        {"fileButton", "File ", 16, 40, true},
        {"previewButton", "GIFpv", 16, 72, true},
        {"playButton", "Play ", 16, 104, false},
        {"playSaveBox", "Play+Save", 16, 136, true},
        {"stopAtNewPageBox", "Stop@newPage", 16, 152, true},
        {"saveButton", "Save ", 16, 176, false},
        {"helpLabel", "H = HELP", 32, 208, true},
        {"fontButton", "Font ", 16, 224, true},
        {"printButton", "Print", 16, 256, false},
        {"slowDownField", "0", 16, 288, true},
        {"charLabel", "Char:", 16, 320, true},
        {"escLabel", "ESC :", 16, 336, true},
        {"styleLabel", "Style:", 16, 352, true},
        {"boldSample", "A", 72, 352, true},
        {"underlineSample", "A", 88, 352, true},
        {"inverseSample", "A", 104, 352, true},
        {"percentLabel", "", 16, 368, true},
        {"resizeFontLabel", "ResizeFont", 8, 400, true},
        {"cellSizeFrame", nullptr, 8, 408, true},
        {"cellWidthStepper", nullptr, 16, 432, true},
        {"cellWidthLabel", "3", 64, 432, true},
        {"cellHeightStepper", nullptr, 16, 456, true},
        {"cellHeightLabel", "6", 63, 456, true},
        {"setButton", "Set", 16, 480, true},
        {"resetButton", "Reset", 16, 512, true},
    };
    for (const Control& c : controls) {
      // Controls are found by object name, so renaming one in the panel breaks this table even
      // when the window looks the same.
      auto* widget = f.controlPanel->findChild<QWidget*>(c.name);
      QVERIFY2(widget, c.name);
      QCOMPARE(widget->pos(), QPoint(c.x, c.y));
      QCOMPARE(widget->isEnabled(), c.enabled);
      if (!c.text) continue;
      QString text;
      // Labels, buttons and spin boxes have no common text function, so each kind is tried in
      // turn. A control of some other kind leaves the text empty and fails the comparison unless
      // its row expects that.
      if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(widget)) text = b->text();
      if (auto* s = qobject_cast<QSpinBox*>(widget)) text = s->text();
      QCOMPARE(text, QString(c.text));
    }
    for (const char* name :
         {"fileButton", "previewButton", "playButton", "saveButton", "fontButton", "printButton"}) {
      auto* b = f.findChild<QPushButton*>(name);
      QCOMPARE(b->size(), QSize(89, 25));
      QVERIFY(!b->icon().isNull());
    }
    QCOMPARE(f.controlPanel->setButton->size(), QSize(81, 25));
    QCOMPARE(f.controlPanel->previewButton->toolTip(), QString("Open file ANSI with Preview"));
    QCOMPARE(f.controlPanel->slowDownField->toolTip(), QString("SlowDown"));
    QCOMPARE(f.controlPanel->cellWidthStepper->toolTip(), QString("width"));
    QCOMPARE(f.controlPanel->cellHeightStepper->toolTip(), QString("height"));
    QCOMPARE(f.controlPanel->slowDownField->minimum(), 0);
    QCOMPARE(f.controlPanel->slowDownField->maximum(), 10000);
    QCOMPARE(f.controlPanel->cellWidthStepper->minimum(), 1);
    QCOMPARE(f.controlPanel->cellWidthStepper->maximum(), 5000);
    QCOMPARE(f.controlPanel->width(), 119);
    // QRect::right() is the left edge plus the width minus 1, hence the last pixel column of the
    // window and not its width.
    QCOMPARE(f.controlPanel->geometry().right(), f.width() - 1);
    // The position slider's bar lies under the display area, as wide as it.
    const int bar = f.playbackBar->height();
    QVERIFY(bar > 0);
    QCOMPARE(f.displayArea->geometry(), QRect(0, 0, f.width() - 119, f.height() - bar));
    QCOMPARE(f.playbackBar->geometry(), QRect(0, f.height() - bar, f.width() - 119, bar));
    QVERIFY(f.clipboardFormats().contains("GIF Image"));

    // The first activation takes the probe's 4 x 6: cell 3 x 6, page image 240 x 150.
    QCOMPARE(w.state().cellWidth, 3);
    QCOMPARE(w.state().cellHeight, 6);
    // The page has 80 columns and 25 rows: 80 x 3 is 240 and 25 x 6 is 150. The later sizes follow
    // the same rule, such as 640 x 400 for an 8 x 16 cell.
    QCOMPARE(f.engine().pageImageSize(), (Size{240, 150}));
    QCOMPARE(f.displayArea->pageBox->size(), QSize(240, 150));
    QCOMPARE(f.controlPanel->cellWidthStepper->position(), 3);
    QCOMPARE(f.controlPanel->cellHeightStepper->position(), 6);
    QCOMPARE(f.displayArea->probePanel->geometry(), w.expectedProbePanel());
  }

  // Every caption of the control panel is drawn whole: none runs past its control's room or
  // the panel's edge (the fonts here are wider than the ones the panel was laid out for).
  void panelCaptionsFit() {
    Window w;
    MainWindow& f = *w.form;
    for (auto* box : f.controlPanel->findChildren<QCheckBox*>()) {
      QStyleOptionButton option;
      option.initFrom(box);
      // The option's initFrom takes over the widget's general state but not its caption, so the
      // text is filled in by hand before the style is asked for the room.
      option.text = box->text();
      // This is the part of the check box left for the caption once the style has taken out the
      // indicator.
      const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
      const int needed = QFontMetrics(box->font()).horizontalAdvance(box->text());
      QVERIFY2(needed <= room.width(), qPrintable(box->text()));
      // The room is relative to the box, so its right end is mapped to the panel's coordinates
      // before it is held against the panel's width.
      QVERIFY2(box->mapTo(f.controlPanel, room.topRight()).x() < f.controlPanel->width(),
               qPrintable(box->text()));
    }
    QCOMPARE(f.controlPanel->stopAtNewPageBox->font().pixelSize(), 12);
    for (auto* label : f.controlPanel->findChildren<QLabel*>()) {
      // Measures from the label's left edge to the end of its text, without regard to the label's
      // own width, so what is checked is the panel's edge.
      const int right = label->x() + QFontMetrics(label->font()).horizontalAdvance(label->text());
      QVERIFY2(right <= f.controlPanel->width(), qPrintable(label->text()));
    }
  }

  // An empty message means that no box may open. A character that names no command beeps once
  // instead, while a command that cannot run yet explains itself in a box without a beep.
  void keyMessages_data() {
    QTest::addColumn<char>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("beeps");
    QTest::newRow("h") << 'h' << helpText() << 0;
    QTest::newRow("H") << 'H' << helpText() << 0;
    QTest::newRow("j") << 'j' << greetingText() << 0;
    QTest::newRow("v without a file") << 'v' << QString("No file selected.") << 0;
    QTest::newRow("s without a picture") << 's' << QString("No image existing.") << 0;
    QTest::newRow("P without a picture") << 'P' << QString("No image existing.") << 0;
    QTest::newRow("blank") << ' ' << QString() << 1;
    QTest::newRow("digit") << '7' << QString() << 1;
    QTest::newRow("other letter") << 'q' << QString() << 1;
  }

  void keyMessages() {
    QFETCH(char, key);
    QFETCH(QString, message);
    QFETCH(int, beeps);
    Window w;
    // The probe panel is placed again after every character.
    w.form->displayArea->probePanel->move(50, 50);
    w.type(key);
    // The whole list is compared, so a second box after the expected one fails the test too.
    QCOMPARE(w.dialogs->messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(w.dialogs->beeps, beeps);
    QCOMPARE(w.form->displayArea->probePanel->geometry(), w.expectedProbePanel());
  }

  void enterBeeps() {
    Window w;
    w.typeKey(Qt::Key_Return);
    QCOMPARE(w.dialogs->beeps, 1);
    QVERIFY(w.dialogs->messages.isEmpty());
  }

  void helpAndGreetingTexts() {
    // Box texts use carriage returns between their lines, so the indexes below count lines and
    // would all shift if a line were inserted above them.
    const QStringList help = helpText().split(QChar(13));
    QVERIFY(help.size() > 19);  // the keys added later follow the original lines
    QCOMPARE(help[0], QString(" Key Functions : "));
    QCOMPARE(help[1], " " + QString(51, '-') + " ");
    QCOMPARE(help[8], QString(" S = Save image"));
    QCOMPARE(help[14], QString(" DOS FontSize = \"4\" or \"11\" @ 800*600"));
    QCOMPARE(help[15], QString());
    QCOMPARE(help[18], QString("More Infos: see \"file_id.diz\"."));
    QCOMPARE(help[19], QString());
    for (const char* key : {"Esc = ", "I = ", "Ctrl++", "Right click", "Drop ", "G = "}) {
      QVERIFY2(helpText().contains(key), key);
    }
    QCOMPARE(help.last(), QStringLiteral(" Tapestra %1 ").arg(kVersion));
    const QStringList greeting = greetingText().split(QChar(13));
    QCOMPARE(greeting, (QStringList{" :-)      !!! GREETINGS TO \"Quorvin\" !!!      (-: ", "",
                                    " Thank you for the inspiration and help ! "}));
  }

  void typedDigitReachesTheFocusedField() {
    Window w;
    w.form->controlPanel->slowDownField->setFocus();
    // With the text selected, the first digit replaces the initial 0 instead of being added to it.
    w.form->controlPanel->slowDownField->selectAll();
    w.type('4');
    w.type('2');
    QCOMPARE(w.form->controlPanel->slowDownField->value(), 42);
    // The window sees each digit before the field does and beeps because no command has it, yet
    // lets it through: two digits give two beeps and the value 42.
    QCOMPARE(w.dialogs->beeps, 2);
  }

  void negativeSlowDownTypedBeforeAKeyboardPlay() {
    // While the field is edited it keeps a typed negative number, which plays without delay;
    // once the field is left it holds 0 to 10000 again.
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    MainWindow& f = *w.form;
    w.open(art);
    f.controlPanel->slowDownField->setFocus();
    f.controlPanel->slowDownField->selectAll();
    w.type('-');
    w.type('3');
    QCOMPARE(f.controlPanel->slowDownField->text(), QString("-3"));
    // The field still has the focus, so the letter comes through it to the window, which starts
    // the playback without ending the edit.
    w.type('v');
    // The caption is "Char:" until something has been played, so the new beginning shows that the
    // playback really ran with the negative number.
    QVERIFY(f.controlPanel->charLabel->text().startsWith("CHR: "));
    QCOMPARE(f.controlPanel->slowDownField->text(), QString("-3"));
    // Taking the focus away ends the edit, and -3 is then raised to the field's minimum of 0.
    f.controlPanel->setButton->setFocus();
    QCOMPARE(f.controlPanel->slowDownField->text(), QString("0"));
    QCOMPARE(f.controlPanel->slowDownField->value(), 0);
  }

  void panelScrollBarsAndFullscreen() {
    Window w;
    MainWindow& f = *w.form;
    w.type('m');
    QVERIFY(f.controlPanel->isHidden());
    // With the panel hidden the display area takes over its 119 pixels, and gives them back when
    // the panel returns.
    QCOMPARE(f.displayArea->width(), f.width());
    QCOMPARE(f.displayArea->probePanel->geometry(), w.expectedProbePanel());
    w.type('M');
    QVERIFY(!f.controlPanel->isHidden());
    QCOMPARE(f.displayArea->width(), f.width() - 119);

    QCOMPARE(f.displayArea->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    w.type('b');
    QCOMPARE(f.displayArea->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f.displayArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    w.type('b');
    QCOMPARE(f.displayArea->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // The window starts out maximized so that the second F can show where it leads: to the normal
    // size of 787 x 548, not back to the maximized state.
    f.showMaximized();
    w.type('f');
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(f.isMaximized());
    w.type('f');
    QVERIFY(!(f.windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(!f.isMaximized());
    QCOMPARE(f.size(), QSize(787, 548));
    QVERIFY(w.dialogs->messages.isEmpty());
    // M, B and F are commands in both cases, so none of the keys above may count as unknown.
    QCOMPARE(w.dialogs->beeps, 0);
  }

  // The buttons trigger their commands' actions, and action and button are enabled as the
  // session's state says: Play once a file is chosen, Save and Print once a page is drawn.
  void buttonsFollowTheirActions() {
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    MainWindow& f = *w.form;
    // Gives one digit each for Play, Save and Print, or "differ" when a button and its action
    // disagree, so each comparison below also checks that the two are in step.
    auto enabled = [&f] {
      QString s;
      for (const Command c : {Command::Play, Command::Save, Command::Print}) {
        QPushButton* button = f.controlPanel->button(c);
        if (button->isEnabled() != f.action(c)->isEnabled()) return QString("differ");
        s += button->isEnabled() ? '1' : '0';
      }
      return s;
    };
    QCOMPARE(enabled(), QString("000"));
    int triggered = 0;
    // Counting the action's signal shows that the click went through the action and did not call
    // the command by another way.
    connect(f.action(Command::File), &QAction::triggered, this, [&] { ++triggered; });
    // Queued before the click because the dialog opens and is answered while the click is still
    // being handled.
    w.dialogs->openFileAnswers.push_back(art);
    f.controlPanel->fileButton->click();
    QCOMPARE(triggered, 1);
    QCOMPARE(w.chosen(), art);
    QCOMPARE(enabled(), QString("100"));
    f.controlPanel->playButton->click();
    QCOMPARE(enabled(), QString("111"));
    QVERIFY(f.commands().available(Command::Save));
    QVERIFY(QFile::remove(art));
    w.type('v');  // the file is gone: Play says so and is off; the picture stays
    QCOMPARE(enabled(), QString("011"));
    QVERIFY(!f.commands().available(Command::Play));
  }

  // "Behave as an ordinary window" (off by default, kept between runs): no longer on top, the
  // restored window resizes, and Play leaves it where it is.
  void ordinaryWindowSetting() {
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    // The settings are shared by both windows and outlive the first, which is destroyed at the
    // closing brace. The second window can therefore know the choice only from what was stored.
    auto settings = std::make_shared<TemporarySettings>();
    {
      Window w(settings);
      MainWindow& f = *w.form;
      QVERIFY(!f.ordinaryWindow());
      QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
      QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
      auto menu = f.displayMenu();
      QAction* entry = menuEntry(*menu, "ordinaryWindow");
      QVERIFY(entry && entry->isCheckable() && !entry->isChecked());
      QCOMPARE(entry->text(), QString(kOrdinaryWindowText));
      entry->trigger();
      // Lets events run until the setting is in force, since it need not have changed yet when
      // trigger() returns.
      QTRY_VERIFY(f.ordinaryWindow());
      QVERIFY(!(f.windowFlags() & Qt::WindowStaysOnTopHint));
      // Fullscreen and back changes the window flags twice, and neither change may bring the
      // on-top flag back.
      w.type('f');
      QVERIFY(!(f.windowFlags() & Qt::WindowStaysOnTopHint));
      w.type('f');
      QVERIFY(f.minimumSize() != f.maximumSize());  // resizable
    }
    Window w(settings);
    MainWindow& f = *w.form;
    QVERIFY(f.ordinaryWindow());
    QVERIFY(!(f.windowFlags() & Qt::WindowStaysOnTopHint));
    f.move(120, 90);
    // The position is read back instead of assuming 120, 90, because the platform may place the
    // window differently from what was asked.
    const QPoint at = f.pos();
    w.open(art);
    f.run(Command::Play);
    QCOMPARE(f.pos(), at);
    // Off again: the window of the fixed border, on top, as before.
    f.setOrdinaryWindow(false);
    QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
    // Going to fullscreen and back applies the border again, after which equal minimum and maximum
    // sizes mean that the window cannot be resized.
    w.type('f');
    w.type('f');
    QCOMPARE(f.minimumSize(), f.maximumSize());
    f.run(Command::Play);
    // With the setting off, Play moves the window to the screen's top left corner, which is what
    // the ordinary window above was spared.
    QCOMPARE(f.pos(), QPoint(0, 0));
  }

  void closeQuestion() {
    Window w;
    // The answers are used in order: the first by the X key, the second and third by the two calls
    // of close(). Since close() returns false when the window refuses, its result tells No from
    // Yes.
    w.dialogs->confirmAnswers = {Answer::No, Answer::No, Answer::Yes};
    w.type('x');
    QVERIFY(w.form->isVisible());
    QVERIFY(!w.form->close());  // the close box and the system menu come here too
    QVERIFY(w.form->isVisible());
    QVERIFY(w.form->close());
    QVERIFY(!w.form->isVisible());
    QCOMPARE(w.dialogs->confirms.size(), size_t(3));
    for (const ConfirmCall& c : w.dialogs->confirms) {
      QCOMPARE(c.text, QString(" Close program ? "));
      QVERIFY(c.withNo);
    }
  }

  void fileThenPlayThenSaveMatchesTheCommandLine() {
    QTemporaryDir dir;
    const QString art = dir.filePath("X.ANS");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    MainWindow& f = *w.form;
    // No answer is queued, so this dialog counts as cancelled. It is opened just to record the
    // filters it was given.
    w.type('o');
    QCOMPARE(w.dialogs->openFileCalls.size(), size_t(1));
    // Qt parts the entries of a file dialog's filter with two semicolons.
    const QStringList filters = w.dialogs->openFileCalls[0].filter.split(";;");
    QCOMPARE(filters.size(), 4);
    QVERIFY(filters[0].startsWith("ANSI (*.ans"));
    // The endings are looked up in mixed case because the filter has to list both forms on systems
    // whose file names are case-sensitive.
    for (const char* ext : {"*.bin", "*.XB", "*.adf", "*.IDF", "*.pcb", "*.tnd", "*.AVT"})
      QVERIFY2(filters[2].contains(ext), ext);
    w.open(art);
    QCOMPARE(f.windowTitle(), QString("X.ANS"));
    QVERIFY(f.controlPanel->playButton->isEnabled());
    QVERIFY(!f.controlPanel->saveButton->isEnabled());
    QCOMPARE(f.openDialogFolder(), dir.path());

    w.type('v');
    // The playback is over when the key's handling returns, so the results can be checked at once
    // without waiting.
    QVERIFY(!f.playing());
    QCOMPARE(f.controlPanel->modeLabel->text(), QString(" Mode: Ready "));
    QVERIFY(f.controlPanel->saveButton->isEnabled());
    QVERIFY(f.controlPanel->printButton->isEnabled());
    QVERIFY(f.controlPanel->charLabel->text().startsWith("CHR: "));

    const QString saved = dir.filePath("X.gif");
    w.dialogs->saveFileAnswers.push_back(saved);
    w.type('s');
    QCOMPARE(w.dialogs->saveFileCalls.back().fileName, QString("X.gif"));
    QVERIFY(QFileInfo::exists(saved));

    // The command line program plays the same file in a process of its own. The window still has
    // its starting font, so the program is given "tiny" to match it.
    const QString reference = dir.filePath("cli.gif");
    QString errors;
    QCOMPARE(
        runProgram(TAPESTRA_CLI, {"play", art, "--save", reference, "--font", "tiny"}, &errors), 0);
    // The two files have to agree byte for byte, so a difference in palette, size or encoding
    // fails here even if both pictures look alike.
    QCOMPARE(readFile(saved), readFile(reference));
    QVERIFY(w.dialogs->messages.isEmpty());
  }

  // The base is what the page numbers are added to. A .gif ending is taken off in either case,
  // while another ending stays: pic.bmp leads to pic.bmp001.gif.
  void playSavePageNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("base");
    QTest::newRow("with .gif") << "pic.gif"
                               << "pic";
    QTest::newRow("upper case") << "pic.GIF"
                                << "pic";
    QTest::newRow("bare") << "pic"
                          << "pic";
    QTest::newRow("other ending") << "pic.bmp"
                                  << "pic.bmp";
  }

  void playSavePageNames() {
    QFETCH(QString, chosen);
    QFETCH(QString, base);
    QTemporaryDir dir;
    const QString art = dir.filePath("X.ANS");
    // A page holds 25 rows, so 30 rows make two pages.
    QVERIFY(writeFile(art, rowsArt(30)));
    Window w;
    w.open(art);
    w.form->controlPanel->playSaveBox->setChecked(true);
    w.dialogs->saveFileAnswers.push_back(dir.filePath(chosen));
    w.form->run(Command::Play);
    QCOMPARE(w.dialogs->saveFileCalls.back().fileName, QString("X.GIF"));
    QCOMPARE(w.form->saveDialogFileName(), dir.filePath(base));
    // The third pattern is there to catch a page too many; the expected list has no such file.
    QCOMPARE(QDir(dir.path()).entryList({"*001.gif", "*002.gif", "*003.gif"}, QDir::Files),
             (QStringList{base + "001.gif", base + "002.gif"}));
  }

  void playSaveCancelledLeavesSaveDisabled() {
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    w.open(art);
    w.form->run(Command::Play);
    // Save has to be on at this point, or finding it off after the cancelled dialog would show
    // nothing.
    QVERIFY(w.form->controlPanel->saveButton->isEnabled());
    w.form->controlPanel->playSaveBox->setChecked(true);
    w.form->run(Command::Play);  // the save dialog is cancelled
    QVERIFY(!w.form->controlPanel->saveButton->isEnabled());
    QVERIFY(!w.form->controlPanel->printButton->isEnabled());
    QCOMPARE(w.form->controlPanel->modeLabel->text(), QString(" Mode: Ready "));
  }

  // A bare name gets .GIF in capitals. A name with .gif anywhere in it is left as it is, even when
  // that is not its ending, so my.gif.bak stays.
  void saveNameRules_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("bare name") << "pic"
                               << "pic.GIF";
    QTest::newRow(".gif inside") << "my.gif.bak"
                                 << "my.gif.bak";
    QTest::newRow("lower case") << "pic.gif"
                                << "pic.gif";
  }

  void saveNameRules() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    w.open(art);
    w.form->run(Command::Play);
    w.dialogs->saveFileAnswers.push_back(dir.filePath(chosen));
    w.form->run(Command::Save);
    QCOMPARE(QDir(dir.path()).entryList({"*.gif", "*.GIF", "*.bak"}, QDir::Files),
             QStringList{written});
    // GIF files begin with GIF87a or GIF89a, and the first four characters are common to both.
    QVERIFY(readFile(dir.filePath(written)).startsWith("GIF8"));
  }

  void saveOverwriteQuestion() {
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    const QString target = dir.filePath("old.gif");
    QVERIFY(writeFile(art, onePageArt()));
    QVERIFY(writeFile(target, "keep me"));
    Window w;
    w.open(art);
    w.form->run(Command::Play);
    // Both saves choose the same existing file. The first is answered No and must leave its
    // content and show no error; the second is answered Yes and replaces it.
    w.dialogs->saveFileAnswers = {target, target};
    w.dialogs->confirmAnswers = {Answer::No, Answer::Yes};
    w.form->run(Command::Save);
    QCOMPARE(readFile(target), QByteArray("keep me"));
    QVERIFY(w.dialogs->messages.isEmpty());
    w.form->run(Command::Save);
    QVERIFY(readFile(target).startsWith("GIF8"));
    QCOMPARE(w.dialogs->confirms.size(), size_t(2));
    QCOMPARE(w.dialogs->confirms[0].text, QString("File exists. Overwrite ?"));
    QVERIFY(w.dialogs->confirms[0].withNo);
  }

  void saveFailureSaysFileError() {
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    w.open(art);
    w.form->run(Command::Play);
    // The folders in this path do not exist and are not created on the way, so the file cannot be
    // opened for writing.
    w.dialogs->saveFileAnswers.push_back(dir.filePath("no/such/folder/pic.gif"));
    w.form->run(Command::Save);
    QCOMPARE(w.dialogs->messages, QStringList{"File Error"});
    QCOMPARE(w.dialogs->beeps, 1);
  }

  void playAfterTheFileWasDeleted() {
    QTemporaryDir dir;
    const QString art = dir.filePath("gone.ans");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    w.open(art);
    // The playback before the removal turns Save on, which lets the test see that the missing file
    // turns off Play but not Save.
    w.form->run(Command::Play);
    QVERIFY(QFile::remove(art));
    w.type('v');
    QCOMPARE(w.dialogs->messages, QStringList{"File not found."});
    QCOMPARE(w.dialogs->beeps, 1);
    QVERIFY(!w.form->controlPanel->playButton->isEnabled());
    // Save and Print keep their state.
    QVERIFY(w.form->controlPanel->saveButton->isEnabled());
    // The failed attempt has also dropped the choice of file, so the second try reports that none
    // is selected instead of searching for it again.
    w.type('v');
    QCOMPARE(w.dialogs->messages.back(), QString("No file selected."));
  }

  void readOnlyFilePlays() {
    QTemporaryDir dir;
    const QString art = dir.filePath("ro.ans");
    QVERIFY(writeFile(art, onePageArt()));
    // For an ordinary user, opening this file for reading and writing would fail, so the test
    // holds the player to read access.
    QVERIFY(QFile::setPermissions(art, QFileDevice::ReadOwner));
    Window w;
    w.open(art);
    w.form->run(Command::Play);
    QVERIFY(w.dialogs->messages.isEmpty());
    QVERIFY(w.form->controlPanel->charLabel->text().startsWith("CHR: "));
  }

  void gifPreviewCommand() {
    QTemporaryDir dir;
    // The signature alone is enough here, because the command uses the picture's name to find the
    // ANSI file beside it.
    QVERIFY(writeFile(dir.filePath("PIC.GIF"), "GIF89a"));
    QVERIFY(writeFile(dir.filePath("PIC.ans"), onePageArt()));
    QVERIFY(writeFile(dir.filePath("LONE.gif"), "GIF89a"));
    Window w;
    MainWindow& f = *w.form;
    // The first picture has no ANSI file of its name and the second has one, so the failure is
    // seen before any file has been chosen.
    w.dialogs->openPictureAnswers = {dir.filePath("LONE.gif"), dir.filePath("PIC.GIF")};
    f.run(Command::Preview);
    QCOMPARE(w.dialogs->messages, QStringList{"File not found: " + dir.filePath("LONE.ans")});
    QCOMPARE(w.dialogs->beeps, 1);
    QVERIFY(!f.controlPanel->playButton->isEnabled());
    QCOMPARE(f.windowTitle(), QString(" Tapestra 1.0"));
    const auto& options = w.dialogs->openPictureCalls[0];
    QCOMPARE(options.title, QString("Open ANSI file - Select and show GIF file !!!!!!!!!!!!"));
    QVERIFY(options.filter.startsWith("GIF Preview (*.gif"));

    f.run(Command::Preview);
    // The stored name is in the file system's own encoding, so the Qt path is encoded the same way
    // before comparing.
    QCOMPARE(w.state().fileName, QFile::encodeName(dir.filePath("PIC.ans")).toStdString());
    QCOMPARE(f.windowTitle(), QString("PIC.ans"));
    QVERIFY(f.controlPanel->playButton->isEnabled());
    QCOMPARE(f.pictureDialogFolder(), dir.path());
    QCOMPARE(f.openDialogFolder(), dir.path());

    // The ANSI file's name is matched ignoring case only, never as a wildcard pattern.
    QVERIFY(writeFile(dir.filePath("low.gif"), "GIF89a"));
    QVERIFY(writeFile(dir.filePath("LOW.ANS"), onePageArt()));
    // Read as a pattern, w[1].ans would match w1.ans, which is put there as bait; the command has
    // to report the file as missing instead.
    QVERIFY(writeFile(dir.filePath("w[1].gif"), "GIF89a"));
    QVERIFY(writeFile(dir.filePath("w1.ans"), onePageArt()));
    w.dialogs->openPictureAnswers = {dir.filePath("low.gif"), dir.filePath("w[1].gif")};
    f.run(Command::Preview);
    // The title shows the name as it is on the disk, LOW.ANS, not the one derived from low.gif.
    QCOMPARE(f.windowTitle(), QString("LOW.ANS"));
    f.run(Command::Preview);
    QCOMPARE(w.dialogs->messages.back(), "File not found: " + dir.filePath("w[1].ans"));
    // A failed search leaves the file chosen before it in place.
    QCOMPARE(f.windowTitle(), QString("LOW.ANS"));
  }

  void fontCommandWithABitmapFont() {
    QTemporaryDir dir;
    const QString fontPath = dir.filePath("nine.psf");
    QVERIFY(writeFile(fontPath, psf1Font(16)));
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    Window w;
    MainWindow& f = *w.form;
    w.open(art);
    // Play first, so that Save is on and the probe carries the font left by the playback; both are
    // checked after the cancelled dialog.
    f.run(Command::Play);
    QVERIFY(f.controlPanel->saveButton->isEnabled());

    // Cancelled: nothing changes, not even Save and Print; the probe shows the "A" that the
    // dialog measures.
    w.type('d');
    QCOMPARE(w.state().cellWidth, 3);
    QVERIFY(f.controlPanel->saveButton->isEnabled());
    QCOMPARE(int(f.engine().probe().caption), int('A'));
    // The dialog started from the probe's font as the playback left it: bold, bright magenta.
    QVERIFY(w.dialogs->fontCalls.back().bold);
    QCOMPARE(w.dialogs->fontCalls.back().color, QColor(255, 80, 255));

    FontChoice nine;
    nine.bitmapPath = fontPath;
    nine.color = QColor(255, 0, 0);
    nine.underline = true;
    w.dialogs->fontAnswers.push_back(nine);
    f.run(Command::Font);
    // An 8-pixel bitmap font measures 9 x 16.
    QCOMPARE(f.engine().probe().size, (Size{9, 16}));
    // The cell is one pixel narrower than the measured probe: 9 gives 8 here, as 4 gives 3 at the
    // start. The height is taken unchanged.
    QCOMPARE(w.state().cellWidth, 8);
    QCOMPARE(w.state().cellHeight, 16);
    QCOMPARE(f.engine().pagePicture().size(), (Size{640, 400}));
    QCOMPARE(f.engine().viewSize(), (Size{640, 400}));
    QCOMPARE(f.controlPanel->cellWidthLabel->text(), QString("8"));
    QCOMPARE(f.controlPanel->cellHeightLabel->text(), QString("16"));
    QCOMPARE(f.controlPanel->cellWidthStepper->position(), 8);
    QCOMPARE(f.displayArea->probePanel->geometry(), w.expectedProbePanel());
    // Choosing a font replaces the page picture by one of the new size, so the earlier drawn page
    // can no longer be saved or printed.
    QVERIFY(!f.controlPanel->saveButton->isEnabled());
    QVERIFY(!f.controlPanel->printButton->isEnabled());
    QCOMPARE(f.fontChoice().bitmapPath, fontPath);
    // The chosen colour and style reach the probe, until the next playback.
    QCOMPARE(f.engine().probe().foreground, rgb(255, 0, 0));
    QVERIFY(f.engine().probe().style == FontStyle::Underline);

    // A file that is no font: the error box, and the font stays.
    QVERIFY(writeFile(dir.filePath("bad.psf"), "not a font"));
    FontChoice bad;
    bad.bitmapPath = dir.filePath("bad.psf");
    w.dialogs->fontAnswers.push_back(bad);
    f.run(Command::Font);
    // The error's wording is left open; what counts is a single box and, below, a cell width still
    // at 8.
    QCOMPARE(w.dialogs->messages.size(), 1);
    QCOMPARE(w.state().cellWidth, 8);
  }

  void setResetAndSteppers() {
    Window w;
    MainWindow& f = *w.form;
    // The stepper's arrow changes the number shown beside it. The cell itself keeps its size until
    // Set is run.
    f.controlPanel->cellHeightStepper->rightButton()->click();
    QCOMPARE(f.controlPanel->cellHeightLabel->text(), QString("7"));
    f.controlPanel->cellWidthStepper->setPosition(10);
    f.controlPanel->cellHeightStepper->setPosition(20);
    // Set turns the steppers' values into the cell and makes a page to match: 80 x 10 by 25 x 20
    // is 800 x 500.
    f.run(Command::Set);
    QCOMPARE(w.state().cellWidth, 10);
    QCOMPARE(w.state().cellHeight, 20);
    QCOMPARE(f.engine().pagePicture().size(), (Size{800, 500}));
    QCOMPARE(f.engine().viewSize(), (Size{800, 500}));
    QCOMPARE(f.displayArea->pageBox->size(), QSize(800, 500));
    // This is the last pixel of the enlarged picture, so the new area must be filled right into
    // its corner.
    QCOMPARE(f.engine().pagePicture().pixel(799, 499), kBlack);

    f.run(Command::Reset);
    QCOMPARE(w.state().cellWidth, 3);
    QCOMPARE(f.controlPanel->cellWidthStepper->position(), 3);
    QCOMPARE(f.controlPanel->cellWidthLabel->text(), QString("3"));
    QCOMPARE(f.controlPanel->cellHeightLabel->text(), QString("6"));
    // Reset takes the cell back to 3 x 6 but leaves the page image at 800 x 500, so the two do not
    // match at this point.
    QCOMPARE(f.engine().pageImageSize(), (Size{800, 500}));

    // The arrows stop at the limits.
    f.controlPanel->cellWidthStepper->setPosition(1);
    f.controlPanel->cellWidthStepper->leftButton()->click();
    QCOMPARE(f.controlPanel->cellWidthStepper->position(), 1);
    QCOMPARE(f.controlPanel->cellWidthLabel->text(), QString("1"));
  }

  void setTooLargeShowsTheErrorAndStaysUsable() {
    Window w;
    MainWindow& f = *w.form;
    // These are values the stepper allows. They ask for a page of 400000 x 125000 pixels, 50
    // thousand million in all, which has to end in an error box and not in a crash.
    f.controlPanel->cellWidthStepper->setPosition(5000);
    f.controlPanel->cellHeightStepper->setPosition(5000);
    f.controlPanel->setButton->click();
    QCOMPARE(w.dialogs->messages.size(), 1);
    // A second, reasonable Set shows that the failed one left the engine able to make a picture.
    f.controlPanel->cellWidthStepper->setPosition(10);
    f.controlPanel->cellHeightStepper->setPosition(20);
    f.controlPanel->setButton->click();
    QCOMPARE(f.engine().pagePicture().size(), (Size{800, 500}));
  }

  void activationAfterABoxTakesTheProbeSize() {
    Window w;
    MainWindow& f = *w.form;
    f.controlPanel->cellWidthStepper->setPosition(10);
    f.controlPanel->cellHeightStepper->setPosition(20);
    f.run(Command::Set);
    // Help opens a box, and closing it activates the window again. That measures the probe anew
    // and undoes the 10 x 20 cell, here together with the page image, unlike Reset.
    w.type('h');
    QCOMPARE(w.state().cellWidth, 3);
    QCOMPARE(w.state().cellHeight, 6);
    QCOMPARE(f.engine().pageImageSize(), (Size{240, 150}));
    QCOMPARE(f.controlPanel->cellWidthLabel->text(), QString("3"));

    // In the middle of a playback too: the "Continue" box of a new page.
    QTemporaryDir dir;
    const QString art = dir.filePath("long.ans");
    // Two rows more than a page of 25, so the playback stops once for a new page.
    QVERIFY(writeFile(art, rowsArt(27)));
    w.open(art);
    // The size is set again because the Help box has taken the cell back to 3 x 6.
    f.controlPanel->cellWidthStepper->setPosition(10);
    f.controlPanel->cellHeightStepper->setPosition(20);
    f.run(Command::Set);
    QCOMPARE(w.state().cellWidth, 10);
    f.controlPanel->stopAtNewPageBox->setChecked(true);
    int cellDuringBox = 0;
    // Runs while the box is open and notes the cell at that moment. The later checks find 10
    // during the box and 3 after it, so the change comes from returning to the window, not from
    // opening the box.
    w.dialogs->onBox = [&](const QString&) { cellDuringBox = w.state().cellWidth; };
    f.run(Command::Play);
    QCOMPARE(w.dialogs->confirms.size(), size_t(1));
    const ConfirmCall& box = w.dialogs->confirms[0];
    QCOMPARE(box.text, QString("Continue"));
    QVERIFY(!box.withNo);
    // The box is placed 120 pixels in from the frame's width and height, counted from the screen's
    // corner and not from the window's position.
    QCOMPARE(box.topLeft, std::optional<QPoint>(QPoint(f.frameGeometry().width() - 120,
                                                       f.frameGeometry().height() - 120)));
    QCOMPARE(cellDuringBox, 10);
    QCOMPARE(w.state().cellWidth, 3);
    QCOMPARE(f.controlPanel->cellWidthLabel->text(), QString("3"));
  }

  void inputDuringAPlaybackIsDropped() {
    QTemporaryDir dir;
    const QString art = dir.filePath("long.ans");
    // Sixty rows fill two pages and part of a third, which gives two overflows and so two boxes.
    QVERIFY(writeFile(art, rowsArt(60)));
    Window w;
    MainWindow& f = *w.form;
    w.open(art);
    f.controlPanel->stopAtNewPageBox->setChecked(true);
    // While the box of the first overflow is open, a key and a click arrive for the window.
    w.dialogs->onBox = [&](const QString&) {
      QCoreApplication::postEvent(f.controlPanel->fileButton,
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h"));
      QCoreApplication::postEvent(
          f.controlPanel->fileButton,
          new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(
          f.controlPanel->fileButton,
          new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier));
    };
    f.run(Command::Play);
    // Gives any event still waiting its chance to arrive. Without this, input that was merely
    // delayed would pass for input that was dropped.
    QCoreApplication::processEvents();
    // The key H would have opened the help box, and the click would have added a second call of
    // the file dialog.
    QCOMPARE(w.dialogs->messages, QStringList{});
    QCOMPARE(w.dialogs->openFileCalls.size(), size_t(1));  // only the test's own File
    QCOMPARE(w.dialogs->confirms.size(), size_t(2));
    // Afterwards the window listens again.
    w.type('j');
    QCOMPARE(w.dialogs->messages, QStringList{greetingText()});
  }

  void printHandsOverAReadBackCopy() {
    QTemporaryDir dir;
    const QString art = dir.filePath("a.ans");
    QVERIFY(writeFile(art, onePageArt()));
    // A file of this name already lies in the working folder, and printing must neither overwrite
    // nor remove it.
    QVERIFY(writeFile(QDir::current().filePath("~prn.bmp"), "somebody's file"));
    Window w;
    MainWindow& f = *w.form;
    w.open(art);
    f.run(Command::Play);
    w.dialogs->saveFileAnswers.push_back(dir.filePath("before.gif"));
    f.run(Command::Save);
    // Kept from before printing, so that the copy handed over can be compared with what was on the
    // page then.
    const Bitmap drawn = f.engine().pagePicture();

    w.type('p');
    QCOMPARE(w.dialogs->printed.size(), size_t(1));
    const Bitmap& copy = w.dialogs->printed[0];
    QCOMPARE(copy.format(), PixelFormat::Bits24);
    QCOMPARE(copy.size(), drawn.size());
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        // The page's pixels are reduced to their colour first, because the 24-bit copy has no room
        // for anything beyond it.
        QCOMPARE(copy.pixel(x, y), colorOnly(drawn.pixel(x, y)));
      }
    }
    QCOMPARE(readFile(QDir::current().filePath("~prn.bmp")), QByteArray("somebody's file"));
    // The working folder is shared by the tests, so the file is taken away again.
    QVERIFY(QFile::remove(QDir::current().filePath("~prn.bmp")));

    // The page picture keeps its exact colours: Save writes the same file as before Print.
    w.dialogs->saveFileAnswers.push_back(dir.filePath("after.gif"));
    f.run(Command::Save);
    QCOMPARE(readFile(dir.filePath("after.gif")), readFile(dir.filePath("before.gif")));

    w.dialogs->printFails = true;
    w.type('p');
    // The list holds this one message, which also shows that the first, successful print opened no
    // box.
    QCOMPARE(w.dialogs->messages, QStringList{"Printer Error"});
    QCOMPARE(w.dialogs->beeps, 1);
  }

 private:
  // A member, so the folder lasts as long as the test object: it is the current folder during the
  // tests and is deleted with its content afterwards.
  QTemporaryDir workDir_;
};

// Creates the application object before the test object and then runs the slots; the windows and
// the focus queries above depend on it.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
