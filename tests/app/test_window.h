#pragma once
// The main window as the window tests drive it: scripted dialogs, settings of its own in a
// temporary file, no slow-down wait; shown and exposed when made.

#include <QMenu>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "app/scripted_dialogs.h"

namespace tapestra::app::testing {

// Settings in a temporary file, the user's untouched; windows made with the same object share
// them, as two runs do. They keep the natural size as the zoom (the tests read the display
// area's pixels unzoomed) unless `firstStart` leaves them empty, as on a very first start.
struct TemporarySettings {
  explicit TemporarySettings(bool firstStart = false);
  QTemporaryDir dir;
  std::shared_ptr<QSettings> make() const;
};

// An entry of a menu (of its submenus too) by its objectName.
QAction* menuEntry(const QMenu& menu, const QString& name);

struct TestWindow {
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  std::shared_ptr<TemporarySettings> settings;
  std::unique_ptr<MainWindow> form;

  // Settings of its own, or those of `shared`.
  explicit TestWindow(std::shared_ptr<TemporarySettings> shared = {});
  // Settings in `settingsFile` (at the natural size unless they keep a zoom); `beforeShow` prepares
  // the window before it is shown.
  explicit TestWindow(const QString& settingsFile,
                      const std::function<void(MainWindow&)>& beforeShow = {});

  // The File command on a path, answered by the scripted dialog.
  void open(const QString& path);
  const render::RenderState& state() const { return form->engine().state(); }
  // The current file's name, as the session has it.
  QString chosen() const;

 private:
  void make(std::shared_ptr<QSettings> store, const std::function<void(MainWindow&)>& beforeShow);
};

}  // namespace tapestra::app::testing
