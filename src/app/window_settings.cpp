/*
 * Reads and writes the window's remembered choices through one shared QSettings object, one key or
 * group of keys per choice. Nothing is cached here, so a getter sees whatever the settings object
 * holds at that moment. Getters supply the fallback for a missing value, while setters store what
 * they are given unchecked.
 */
#include "app/window_settings.h"

#include "app/zoom_model.h"

namespace tapestra::app {

namespace {
// These strings name the stored values: after a rename, values saved under the old key are no
// longer found and the getters return their fallbacks.
const QString kZoom = QStringLiteral("display/zoom");
const QString kRecent = QStringLiteral("files/recent");
const QString kPlayAllBytes = QStringLiteral("playback/drawBytesAfterEndOfFileMarker");
const QString kSceneView = QStringLiteral("display/sceneView");
const QString kOrdinaryWindow = QStringLiteral("window/ordinary");
const QString kRecordBaud = QStringLiteral("record/baud");
const QString kRecordFps = QStringLiteral("record/fps");
const QString kRecordHold = QStringLiteral("record/holdHundredths");
}  // namespace

WindowSettings::WindowSettings(std::shared_ptr<QSettings> settings)
    : settings_(settings ? std::move(settings) : std::make_shared<QSettings>()) {}

// A missing key gives Fit (0), but a value that is no integer gives factor 1. The range is not
// checked here: a stored 12 comes back as 12.
int WindowSettings::zoom() const {
  bool ok = false;
  if (!settings_->contains(kZoom)) return ZoomModel::kFitStored;
  const int value = settings_->value(kZoom).toInt(&ok);
  return ok ? value : 1;
}

void WindowSettings::setZoom(int stored) {
  settings_->setValue(kZoom, stored);
}

QStringList WindowSettings::recentFiles() const {
  return settings_->value(kRecent).toStringList();
}

void WindowSettings::setRecentFiles(const QStringList& files) {
  settings_->setValue(kRecent, files);
}

bool WindowSettings::playAllBytes() const {
  return settings_->value(kPlayAllBytes, false).toBool();
}

void WindowSettings::setPlayAllBytes(bool all) {
  settings_->setValue(kPlayAllBytes, all);
}

bool WindowSettings::sceneView() const {
  return settings_->value(kSceneView, false).toBool();
}

void WindowSettings::setSceneView(bool on) {
  settings_->setValue(kSceneView, on);
}

bool WindowSettings::ordinaryWindow() const {
  return settings_->value(kOrdinaryWindow, false).toBool();
}

void WindowSettings::setOrdinaryWindow(bool on) {
  settings_->setValue(kOrdinaryWindow, on);
}

session::RecordOptions WindowSettings::recordOptions() const {
  session::RecordOptions options;
  // Each key falls back on its own, so an unreadable baud leaves a stored fps in force.
  auto read = [this](const QString& key, int fallback) {
    bool ok = false;
    const int value = settings_->value(key, fallback).toInt(&ok);
    return ok ? value : fallback;
  };
  options.baud = read(kRecordBaud, options.baud);
  options.fps = read(kRecordFps, options.fps);
  options.holdHundredths = read(kRecordHold, options.holdHundredths);
  // Stored numbers may be any integers, so the set goes through offeredRecordOptions before a
  // caller gets it.
  return session::offeredRecordOptions(options);
}

void WindowSettings::setRecordOptions(const session::RecordOptions& options) {
  settings_->setValue(kRecordBaud, options.baud);
  settings_->setValue(kRecordFps, options.fps);
  settings_->setValue(kRecordHold, options.holdHundredths);
}

}  // namespace tapestra::app
