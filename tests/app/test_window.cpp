/*
 * Builds a main window on an ini file with scripted dialogs in place of real ones, shows it and
 * opens files through its own File command. Both window constructors end in one shared routine.
 */
#include "app/test_window.h"

#include <QtTest>
#include <chrono>

namespace tapestra::app::testing {

namespace {
void keepNaturalSize(QSettings& settings) {
  // Only a missing zoom is set, so one stored by an earlier window on the same file survives.
  if (!settings.contains("display/zoom")) settings.setValue("display/zoom", 1);
}
}  // namespace

TemporarySettings::TemporarySettings(bool firstStart) {
  // The temporary QSettings writes the file as it is destroyed, before any window reads it.
  if (!firstStart) keepNaturalSize(*make());
}

QAction* menuEntry(const QMenu& menu, const QString& name) {
  for (QAction* a : menu.actions()) {
    if (a->objectName() == name) return a;
    if (a->menu())
      if (QAction* inner = menuEntry(*a->menu(), name)) return inner;
  }
  // Finds actions the menu owns but doesn't list.
  return menu.findChild<QAction*>(name);
}

std::shared_ptr<QSettings> TemporarySettings::make() const {
  return std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
}

TestWindow::TestWindow(std::shared_ptr<TemporarySettings> shared)
    : settings(shared ? std::move(shared) : std::make_shared<TemporarySettings>()) {
  make(settings->make(), {});
}

TestWindow::TestWindow(const QString& settingsFile,
                       const std::function<void(MainWindow&)>& beforeShow) {
  auto store = std::make_shared<QSettings>(settingsFile, QSettings::IniFormat);
  keepNaturalSize(*store);
  make(std::move(store), beforeShow);
}

void TestWindow::make(std::shared_ptr<QSettings> store,
                      const std::function<void(MainWindow&)>& beforeShow) {
  form = std::make_unique<MainWindow>(dialogs, std::move(store));
  form->setSlowDownUnit(std::chrono::nanoseconds(0));
  // Runs after the zero slow-down unit, so a caller can replace it.
  if (beforeShow) beforeShow(*form);
  form->show();
  // On failure QVERIFY returns from here only; the constructor still completes.
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestWindow::open(const QString& path) {
  // Queued first, because the command asks for the name while it runs.
  dialogs->openFileAnswers.push_back(path);
  form->run(Command::File);
}

QString TestWindow::chosen() const {
  return QString::fromStdString(form->session().fileName());
}

}  // namespace tapestra::app::testing
