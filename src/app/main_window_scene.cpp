// Scene view in the main window: the display area shows the canvas picture of the current
// file, filled as Play takes its bytes; Save writes that picture.

#include <QFileInfo>
#include <limits>

#include "app/gallery_window.h"
#include "app/local_path.h"
#include "app/main_window.h"
#include "app/window_host.h"

namespace tapestra::app {

session::SceneOptions MainWindow::sceneOptions() const {
  session::SceneOptions options;
  options.allBytes = playAllBytes();
  return options;
}

void MainWindow::startScene() {
  if (session_->fileName().empty()) {
    scene_.reset();
    return;
  }
  scene_.start(session_->fileName(), sceneOptions());
  scene_.catchUp();
}

void MainWindow::playInSceneView() {
  if (!sceneOnlySaid_) {
    sceneOnlySaid_ = true;
    message(kSceneOnlyText);
  }
  if (sceneView()) startScene();
  setSceneView(true);
  scene_.beforeByte(std::numeric_limits<std::int64_t>::max() - 1);
  scene_.catchUp();
  syncDisplay();
  if (scene_.hasScene() && !scene_.error().empty())
    message(QString::fromLocal8Bit(scene_.error().c_str()));
  // The piece is there to save as Scene view saves it; the page has nothing to print.
  setScenePiece(scene_.hasScene() && scene_.error().empty());
}

void MainWindow::setSceneView(bool on) {
  if (on == sceneView()) {
    updateActions();
    return;
  }
  settings_.setSceneView(on);
  displayArea->setSceneShown(on);
  if (on) {
    startScene();
    // After a playback the picture of this file is there to see and to save: the whole piece.
    if (commands_.available(Command::Save)) {
      scene_.beforeByte(std::numeric_limits<std::int64_t>::max() - 1);
      scene_.catchUp();
    }
  } else {
    scene_.reset();
    setScenePiece(false);
  }
  updateActions();
  syncDisplay();
  placeProbePanel();
  if (gallery_ && gallery_->isVisible()) galleryCommand();
}

void MainWindow::saveScenePicture() {
  FileDialogOptions options;
  options.filter = "PNG (*.png *.PNG);;GIF (*.gif *.GIF);;All (*)";
  options.folder = folderOrCurrent(saveDialogFolder_);
  const std::string base = session_->proposedSaveName();
  options.fileName = fromLocal(base.substr(0, base.size() - 4) + ".png");
  const auto chosen = dialogs_->saveFile(options);
  if (!chosen) return;
  saveDialogFolder_ = QFileInfo(*chosen).absolutePath();
  const std::string target = session::scenePictureName(localPath(*chosen));
  if (QFileInfo::exists(fromLocal(target)) && !host_->ask(session::kFileExists)) return;
  try {
    scene_.save(target);
  } catch (const std::exception& e) {
    host_->beep();
    message(QString(session::kFileError) + QChar(13) + fromLocal(target) +
            " not written: " + QString::fromLocal8Bit(e.what()));
  }
}

}  // namespace tapestra::app
