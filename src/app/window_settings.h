#pragma once
// What the window keeps between runs: the zoom, the recent files, the setting "Draw the
// bytes after the end-of-file marker", Scene view, whether the window behaves as an ordinary
// one and the rate of the last recording. Stored with
// QSettings; the program names its organization and application in main(), tests hand in a settings
// object of their own.

#include <QSettings>
#include <QStringList>
#include <memory>

#include "session/record_options.h"

namespace tapestra::app {

class WindowSettings {
 public:
  // Without a settings object, the application's own (QSettings()).
  explicit WindowSettings(std::shared_ptr<QSettings> settings = {});

  // The zoom model's stored form; Fit when never chosen, so that a first start shows the page
  // as large as the screen allows.
  int zoom() const;
  void setZoom(int stored);
  QStringList recentFiles() const;
  void setRecentFiles(const QStringList& files);
  bool playAllBytes() const;
  void setPlayAllBytes(bool all);
  // Whether the display area shows the canvas picture (Scene view); off when never chosen.
  bool sceneView() const;
  void setSceneView(bool on);
  // "Behave as an ordinary window"; off when never chosen.
  bool ordinaryWindow() const;
  void setOrdinaryWindow(bool on);
  // The Record command's rate, frames per second and hold; the defaults when never chosen.
  session::RecordOptions recordOptions() const;
  void setRecordOptions(const session::RecordOptions& options);

 private:
  std::shared_ptr<QSettings> settings_;
};

}  // namespace tapestra::app
