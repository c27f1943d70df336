// The Record command of the main window: the name and the rate from their dialogs, then the
// recording in real time through the session (paced_recording.h), with the window showing the
// display as the animation will and Esc ending it early.

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <exception>
#include <limits>
#include <optional>

#include "app/input_filter.h"
#include "app/local_path.h"
#include "app/main_window.h"
#include "app/window_host.h"
#include "platform/stream.h"
#include "render/sauce_record.h"

namespace tapestra::app {

std::int64_t MainWindow::bytesToPlay() const {
  try {
    FileStream file(session_->fileName(), FileStream::Mode::Read);
    const render::SauceInfo info = render::readSauce(file);
    return playAllBytes() ? info.fileBytes : info.artBytes;
  } catch (const std::exception&) {
    return 0;  // the playback reports what is wrong with the file
  }
}

void MainWindow::recordCommand() {
  if (!commands_.available(Command::Record)) {
    message(commands_.unavailableMessage(Command::Record));
    return;
  }
  // A file that has gone is reported before any dialog, as Play reports it.
  if (!QFileInfo::exists(fromLocal(session_->fileName()))) {
    session_->checkFileToPlay();
    setFileChosen(false);
    return;
  }
  const auto chosen = chooseGifFile(session_->proposedSaveName());
  if (!chosen) return;
  // A .webp name records a WebP animation of the same frames.
  const auto target = session_->recordTarget(localPath(*chosen));
  if (!target) return;
  const auto options = dialogs_->chooseRecordRate(settings_.recordOptions(), bytesToPlay());
  if (!options) return;
  settings_.setRecordOptions(*options);
  if (!session_->checkFileToPlay()) {
    setFileChosen(false);
    return;
  }
  recordInWindow(*target, *options);
}

void MainWindow::recordInWindow(const std::string& target, const session::RecordOptions& options) {
  // The animation starts from the display after File (black), whatever was played before.
  session_->chooseFile(session_->fileName());
  // The recorder alone follows the bytes: Scene view shows the piece when the recording ends.
  if (sceneView()) startScene();
  if (!recordingClock_) recordingClock_ = std::make_shared<session::SteadyPacingClock>();
  moveForPlayback();
  // The byte times pace the playback, not the slow-down field.
  struct Recording {
    MainWindow& form;
    explicit Recording(MainWindow& f) : form(f) {
      form.setPlaying(true);
      form.recording_ = true;
      form.inputFilter_->setBlocking(true);
      form.session_->setSlowDown(std::nullopt);
    }
    ~Recording() {
      form.session_->setSlowDown(
          session::parseSlowDown(form.controlPanel->slowDownField->text().toStdString()));
      form.inputFilter_->setBlocking(false);
      form.setPlaying(false);
      form.recording_ = false;
    }
  };
  std::optional<QString> failure;
  {
    Recording recording(*this);
    displayArea->restartFrameClock();
    try {
      session::recordInRealTime(*session_, target, options, *recordingClock_,
                                [this] { displayArea->repaintIfDue(); });
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
    displayArea->allChanged();
    displayArea->repaintIfDue(true);
    // Keys and clicks given during the recording are dropped, not handled afterwards.
    QApplication::processEvents();
  }
  if (sceneView()) {
    scene_.beforeByte(std::numeric_limits<std::int64_t>::max() - 1);
    scene_.catchUp();
  }
  syncDisplay();
  if (failure) {
    host_->beep();
    message(QString(session::kFileError) + QChar(13) + fromLocal(target) +
            " not written: " + *failure);
  }
  if (closeAfterPlayback_) {
    closeAfterPlayback_ = false;
    close();
  }
}

}  // namespace tapestra::app
