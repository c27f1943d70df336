// The main window's table of actions: one QAction per command, carrying its letter key, the
// button that triggers it, its entry in the display area's menu and its help line; its enabled
// state follows the command state, never the widgets.

#include <QAction>
#include <QMetaObject>
#include <QPushButton>
#include <exception>

#include "app/gallery_window.h"
#include "app/main_window.h"
#include "app/window_host.h"

namespace tapestra::app {

namespace {

// Turns a constant table into one QAction per command and leads menu entries, button clicks and
// letter keys into run(), which calls the command's method inside guarded(). Buttons and menu
// entries go through the action, so a disabled one does nothing; letterKey() asks commands_
// itself. commands_ decides what is available, and updateActions() copies its answer to the
// actions and buttons. buildActions() needs the control panel to exist and must come before the
// first updateActions(), which uses the action of each command number.
struct ActionEntry {
  Command command;
  const char* name;  // the action's objectName
  const char* text;  // its text; a menu entry shows it with the key
  const char* help;  // its line of the help text, if it has one of its own
  bool inMenu;       // an entry of the display area's menu
  // Run once the menu has closed rather than from inside it (a recording may last long).
  bool afterMenu = false;
};

// Row order is free, because each action is stored under its command's number. A command number
// below kCommandCount without a row would leave its slot unset, and updateActions() calls
// setEnabled through that slot.
constexpr ActionEntry kActions[] = {
    {Command::File, "file", "&File", kHelpFile, false},
    {Command::Preview, "preview", "GIF&pv", nullptr, false},
    {Command::Play, "play", "&Play", kHelpPlay, false},
    {Command::Save, "save", "&Save", kHelpSave, false},
    {Command::Font, "font", "&Font", kHelpFont, false},
    {Command::Print, "print", "P&rint", kHelpPrint, false},
    {Command::Set, "set", "Set", nullptr, false},
    {Command::Reset, "reset", "Reset", nullptr, false},
    {Command::Help, "help", "&Help", nullptr, false},
    {Command::Greeting, "greeting", "Greeting", nullptr, false},
    {Command::ControlPanel, "showControlPanel", "Control panel", kHelpControlPanel, false},
    {Command::ScrollBars, "showScrollBars", "Scroll bars", kHelpScrollBars, false},
    {Command::FullScreen, "fullScreen", "Full screen", kHelpFullScreen, false},
    {Command::Exit, "exit", "E&xit", kHelpExit, false},
    {Command::Sauce, "sauce", "SAUCE record", kHelpSauce, false},
    {Command::Record, "record", "Re&cord...", nullptr, true, true},
    {Command::SceneView, "sceneView", kSceneViewText, nullptr, true},
    {Command::Gallery, "gallery", "&Gallery...", nullptr, true},
};

}  // namespace

void MainWindow::buildActions() {
  for (const ActionEntry& entry : kActions) {
    auto* action = new QAction(this);
    action->setObjectName(entry.name);
    QString text = entry.text;
    // A key of 0 means the command has none. The tab puts the letter in the menu's shortcut column
    // as mere text: no QKeySequence is set, so the key itself is still handled by letterKey().
    if (const char key = keyOfCommand(entry.command); key && entry.inMenu)
      text += QString("\t") + key;
    action->setText(text);
    if (entry.help) action->setStatusTip(QString(entry.help).trimmed());
    if (entry.command == Command::SceneView) action->setCheckable(true);
    const Command command = entry.command;
    if (entry.afterMenu) {
      connect(action, &QAction::triggered, this, [this, command] {
        // The slot returns at once and the event loop calls run() later. The state may have
        // changed by then, which is why recordCommand() checks availability again.
        QMetaObject::invokeMethod(
            this, [this, command] { run(command); }, Qt::QueuedConnection);
      });
    } else {
      connect(action, &QAction::triggered, this, [this, command] { run(command); });
    }
    if (QPushButton* button = controlPanel->button(command)) {
      // The click triggers the action instead of calling run(), so button and menu entry share one
      // path, and the action's enabled state flows back to the button.
      connect(button, &QPushButton::clicked, action, &QAction::trigger);
      connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
    }
    actions_[std::size_t(command)] = action;
  }
  updateActions();
}

// Recomputes everything from commands_ and sceneView(), so it can be repeated freely and has to
// follow a change of either.
void MainWindow::updateActions() {
  for (int i = 0; i < kCommandCount; ++i) {
    const auto command = Command(i);
    const bool enabled = commands_.available(command);
    actions_[std::size_t(i)]->setEnabled(enabled);
    // Set also when the action's state stays, since a button starts enabled.
    if (QPushButton* button = controlPanel->button(command)) button->setEnabled(enabled);
  }
  // Triggering a checkable action flips its mark before the command runs; this puts the mark back
  // in line with the real state, also when the view did not change.
  action(Command::SceneView)->setChecked(sceneView());
}

// commands_ changes first because updateActions() reads it. Play and Record pass false when the
// chosen file fails its check.
void MainWindow::setFileChosen(bool chosen) {
  commands_.setFileChosen(chosen);
  updateActions();
}

void MainWindow::setPictureDrawn(bool drawn) {
  commands_.setPictureDrawn(drawn);
  updateActions();
}

void MainWindow::setScenePiece(bool drawn) {
  commands_.setScenePiece(drawn);
  updateActions();
}

// Leaves the enabled state of the actions alone: during a playback input is held back by
// inputFilter_ and by the playing() checks.
void MainWindow::setPlaying(bool playing) {
  commands_.setPlaying(playing);
  displayArea->setPlaying(playing);
}

// Does not test availability; the disabled action or letterKey() has done so before. The called
// methods' exceptions end in guarded(), not in a Qt slot.
void MainWindow::run(Command command) {
  guarded([&] {
    switch (command) {
      case Command::File:
        return fileCommand();
      case Command::Preview:
        return previewCommand();
      case Command::Play:
        return playCommand();
      case Command::Save:
        return saveCommand();
      case Command::Font:
        return fontCommand();
      case Command::Print:
        return printCommand();
      case Command::Set:
        return setCommand();
      case Command::Reset:
        return resetCommand();
      case Command::Help:
        return message(helpText());
      case Command::Greeting:
        return message(greetingText());
      case Command::ControlPanel:
        return toggleControlPanel();
      case Command::ScrollBars:
        return toggleScrollBars();
      case Command::FullScreen:
        toggleFullscreen();
        update();
        return;
      case Command::Exit:
        close();
        return;
      case Command::Sauce:
        return sauceCommand();
      case Command::Record:
        return recordCommand();
      case Command::Gallery:
        return galleryCommand();
      case Command::SceneView:
        // Asks for the opposite of the current view and ignores the action's mark, which Qt has
        // already flipped.
        return setSceneView(!sceneView());
    }
  });
}

// Upper-cases first, so p and P mean the same command. An unknown key beeps, an unavailable
// command says why, and the rest run.
void MainWindow::letterKey(QChar key) {
  if (playing()) return;
  guarded([&] {
    const auto command = commandOfKey(key.toUpper().unicode());
    if (!command) {
      dialogs_->beep();
    } else if (!commands_.available(*command)) {
      message(commands_.unavailableMessage(*command));
    } else {
      run(*command);
    }
  });
  // Reached after a failed command too, since guarded() lets no exception through.
  placeProbePanel();
}

// Qt does not support exceptions passing through its event handling, so slots wrap their work in
// this. The catch-all must stay last, for exceptions not derived from std::exception.
void MainWindow::guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    showError(e);
  } catch (...) {
    message("Unknown error");
  }
}

void MainWindow::message(const QString& text) {
  host_->showMessage(text.toStdString());
}

void MainWindow::showError(const std::exception& error) {
  message(QString::fromUtf8(error.what()));
}

}  // namespace tapestra::app
