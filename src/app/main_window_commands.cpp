// The main window's commands: File, GIFpv, Play, Save, Print, Font, Set, Reset, the toggles of
// M and B, and the SAUCE box of I. Each reads the controls, calls the session and shows what it
// returns.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

#include "app/bitmap_image.h"
#include "app/glyph_painters.h"
#include "app/input_filter.h"
#include "app/local_path.h"
#include "app/main_window.h"
#include "app/picture_widget.h"
#include "app/sauce_box.h"
#include "app/up_down.h"
#include "app/window_host.h"
#include "platform/stream.h"
#include "render/sauce_record.h"
#include "session/gif_display.h"

namespace tapestra::app {

// Carries out the window's commands by asking the dialogs, calling the session and refreshing the
// display. Every newly chosen file passes through showChosenFile(), which brings the recent list,
// title, folders and command state into line with the session. A cancelled dialog arrives as an
// empty optional and ends the command. Playback state is tied to the life of one guard object in
// playCommand(). Exceptions are mostly left to the guarded() call around the command.
std::optional<QString> MainWindow::chooseGifFile(const std::string& name) {
  FileDialogOptions options;
  options.filter = "GIF (*.gif *.GIF);;All (*)";
  options.folder = folderOrCurrent(saveDialogFolder_);
  options.fileName = fromLocal(name);
  const auto chosen = dialogs_->saveFile(options);
  if (chosen) saveDialogFolder_ = QFileInfo(*chosen).absolutePath();
  return chosen;
}

// Expects its caller to supply guarded(). If the session throws, showChosenFile() is not reached,
// and the recent list, title and folders stay as they were.
void MainWindow::chooseAnsiFile(const QString& path) {
  session_->chooseFile(localPath(path));
  showChosenFile();
}

void MainWindow::storeRecentFiles() {
  QStringList stored;
  for (const std::string& f : recent_.entries()) stored << fromLocal(f);
  settings_.setRecentFiles(stored);
}

// Takes the name from the session, so the session must hold the new file first. Both opening
// dialogs will start in its folder; the save folder is left alone.
void MainWindow::showChosenFile() {
  recent_.add(session_->fileName());
  storeRecentFiles();
  setWindowTitle(fromLocal(session_->caption()));
  const QString folder = QFileInfo(fromLocal(session_->fileName())).absolutePath();
  openDialogFolder_ = folder;
  pictureDialogFolder_ = folder;
  setFileChosen(true);
  // The scene restarts before the display is refreshed, so Scene view does not go on showing the
  // previous file.
  if (sceneView()) startScene();
  syncDisplay();
}

void MainWindow::fileCommand() {
  FileDialogOptions options;
  options.filter =
      "ANSI (*.ans *.ANS);;ANSI Print (*.pri *.PRI);;"
      "Other art (*.bin *.BIN *.xb *.XB *.adf *.ADF *.idf *.IDF *.pcb *.PCB *.tnd *.TND *.avt "
      "*.AVT);;All (*)";
  options.folder = openDialogFolder_;
  const auto chosen = dialogs_->openFile(options);
  if (!chosen) return;
  chooseAnsiFile(*chosen);
}

void MainWindow::previewCommand() {
  session::prepareGifPreview();
  FileDialogOptions options;
  options.title = kPreviewTitle;
  options.filter = "GIF Preview (*.gif *.GIF)";
  options.folder = folderOrCurrent(pictureDialogFolder_);
  const auto chosen = dialogs_->openPicture(options);
  if (!chosen) return;
  // On false the title, recent list and folders stay as they are.
  if (session_->choosePreviewedGif(localPath(*chosen))) showChosenFile();
}

// Can end before playing: a failed file check withdraws the chosen state, a file the engine does
// not draw goes to Scene view, and a cancelled page file dialog gives up the playback.
void MainWindow::playCommand() {
  if (!session_->checkFileToPlay()) {
    setFileChosen(false);
    return;
  }
  if (!session::drawnByEngine(session_->fileName())) {
    playInSceneView();
    return;
  }
  if (controlPanel->playSaveBox->isChecked()) {
    const auto chosen = chooseGifFile(session_->proposedPageFileName());
    if (!chosen) return;
    session_->setPageFileName(localPath(*chosen));
  }
  moveForPlayback();
  // In Scene view the canvas takes the bytes as the engine takes them, from black.
  const bool scene = sceneView();
  if (scene) {
    startScene();
    syncDisplay();
  }
  // Holds the window and engine in their playback state. The destructor also runs when play()
  // throws, so input does not stay blocked and the engine does not keep its observer and
  // transport. The view is remembered in scene, so the observer is removed exactly when it was
  // set.
  struct Playing {
    MainWindow& form;
    bool scene;
    Playing(MainWindow& f, bool s) : form(f), scene(s) {
      form.setPlaying(true);
      form.inputFilter_->setBlocking(true);
      if (scene) form.engine().setByteObserver(&form.scene_);
      form.engine().setTransport(&form.transport_);
      form.playbackBar->setPlaying(true);
    }
    ~Playing() {
      form.engine().setTransport(nullptr);
      form.playbackBar->setPlaying(false);
      if (scene) form.engine().setByteObserver(nullptr);
      form.inputFilter_->setBlocking(false);
      form.setPlaying(false);
    }
  };
  {
    // The enclosing block ends this state before the message and close() below, which therefore
    // run with input unblocked.
    Playing playing(*this, scene);
    displayArea->restartFrameClock();
    session_->play();
    displayArea->allChanged();
    displayArea->repaintIfDue(true);
    // Keys and clicks given during the playback are dropped, not handled afterwards.
    QApplication::processEvents();
  }
  syncDisplay();
  // The canvas's limits end its drawing, not the playback: said once the playback is over.
  if (scene && scene_.hasScene() && !scene_.error().empty())
    message(QString::fromLocal8Bit(scene_.error().c_str()));
  // Cleared before close(), so a close that is refused is not tried again after the next playback.
  if (closeAfterPlayback_) {
    closeAfterPlayback_ = false;
    close();
  }
}

// In Scene view the canvas picture is saved, with its own dialog and formats; otherwise the
// session saves under the chosen GIF name.
void MainWindow::saveCommand() {
  if (sceneView()) {
    saveScenePicture();
    return;
  }
  const auto chosen = chooseGifFile(session_->proposedSaveName());
  if (!chosen) return;
  session_->save(localPath(*chosen));
}

void MainWindow::printCommand() {
  session_->print([this](const Bitmap& picture) { dialogs_->print(picture); });
}

void MainWindow::fontCommand() {
  // The dialog starts from the probe's font as it is now: a playback leaves it bold, in the
  // colour of the last foreground.
  FontChoice current = fontChoice_;
  const render::GlyphProbe& probe = engine().probe();
  current.bold = probe.style == FontStyle::Bold;
  current.underline = probe.style == FontStyle::Underline;
  current.color = toQColor(probe.foreground);
  // Done before the dialog opens, so the caption stays changed even when the dialog is cancelled.
  engine().setProbeCaption('A');
  displayArea->probeBox->update();
  const auto chosen = dialogs_->chooseFont(current);
  if (!chosen) return;
  applyFont(*chosen, makeGlyphPainter(*chosen));
}

void MainWindow::applyFont(const FontChoice& choice, std::shared_ptr<const GlyphPainter> painter) {
  fontChoice_ = choice;
  // One style has to stand for two flags, and underline wins: bold and underline together give
  // Underline, so the next fontCommand() opens with bold off.
  const FontStyle style = choice.underline ? FontStyle::Underline
                          : choice.bold    ? FontStyle::Bold
                                           : FontStyle::Plain;
  session_->setFont(std::move(painter), fromQColor(choice.color), style);
  showCellSize();
  syncDisplay();
  placeProbePanel();
}

void MainWindow::setCommand() {
  // When the session refuses the size, the display is still refreshed to what the session now
  // holds; the rethrow then lets guarded() show the error.
  try {
    session_->set(controlPanel->cellWidthStepper->position(),
                  controlPanel->cellHeightStepper->position());
  } catch (...) {
    syncDisplay();
    throw;
  }
  syncDisplay();
}

void MainWindow::resetCommand() {
  session_->reset();
  showCellSize();
}

void MainWindow::toggleControlPanel() {
  // isHidden() tells whether the panel itself was hidden, whereas isVisible() would also be false
  // while the window is not shown.
  controlPanel->setVisible(controlPanel->isHidden());
  update();
  layoutAfterResize();
}

void MainWindow::toggleScrollBars() {
  setScrollBarsShown(!scrollBarsShown_);
  update();
}

void MainWindow::sauceCommand() {
  // An empty name means no file is chosen, so it is answered here before the stream tries to open
  // it.
  if (session_->fileName().empty()) {
    message(kNoFileSelected);
    return;
  }
  FileStream file(session_->fileName(), FileStream::Mode::Read);
  message(QString::fromStdString(sauceBoxText(render::readSauce(file))));
}

}  // namespace tapestra::app
