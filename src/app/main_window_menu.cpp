// The main window's display area menu (right click), its zoom, the recent files, dropped files
// and the gallery.

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>

#include "app/gallery_window.h"
#include "app/local_path.h"
#include "app/main_window.h"

namespace tapestra::app {

namespace {

// The first local file of a drag, if any.
std::optional<QString> droppedFile(const QMimeData* data) {
  // A drag of plain text, for instance, carries no URLs and yields nothing.
  if (!data || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    // Folders, web links and files that no longer exist are passed over: a folder followed by
    // a.ans gives a.ans.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) return url.toLocalFile();
  }
  return std::nullopt;
}

}  // namespace

// Shared end of the zoom changes, called once zoom_ holds the new value: it is stored first, then
// the display and the probe panel follow.
void MainWindow::zoomChanged() {
  settings_.setZoom(zoom_.stored());
  syncDisplay();
  placeProbePanel();
}

// One integer carries both kinds of zoom: a factor such as 2, or kFitStored for Fit.
void MainWindow::setZoom(int stored) {
  zoom_.restore(stored);
  zoomChanged();
}

void MainWindow::zoomIn() {
  // The maximum viewport size is the area as if no scroll bars were shown, so the step does not
  // depend on whether they are visible now.
  const QSize area = displayArea->maximumViewportSize();
  zoom_.zoomIn(shownSize(), {area.width(), area.height()});
  zoomChanged();
}

void MainWindow::zoomOut() {
  const QSize area = displayArea->maximumViewportSize();
  zoom_.zoomOut(shownSize(), {area.width(), area.height()});
  zoomChanged();
}

void MainWindow::openRecent(const QString& path) {
  // A file that has gone is dropped from the list and the shorter list stored, while the session
  // keeps its current file.
  if (!RecentFiles::exists(localPath(path))) {
    recent_.remove(localPath(path));
    storeRecentFiles();
    message(session::kFileNotFoundPrefix + path);
    return;
  }
  guarded([&] { chooseAnsiFile(path); });
}

void MainWindow::openDropped(const QString& path) {
  guarded([&] {
    // Only the part after the last dot counts, in either case: art.GIF takes the preview route,
    // art.gif.ans opens as art.
    if (QFileInfo(path).suffix().compare("gif", Qt::CaseInsensitive) == 0) {
      if (session_->choosePreviewedGif(localPath(path))) showChosenFile();
    } else {
      chooseAnsiFile(path);
    }
  });
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here Qt delivers no drop, so the cursor already shows that the drag is of
  // no use.
  if (!playing() && droppedFile(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const auto path = droppedFile(event->mimeData());
  // Tested again because a playback may have begun, or the file gone, since the drag entered.
  if (playing() || !path) return;
  event->acceptProposedAction();
  // Opened after the drop has finished: the boxes it may show must not hold the drag source.
  QMetaObject::invokeMethod(
      this, [this, file = *path] { openDropped(file); }, Qt::QueuedConnection);
}

void MainWindow::setPlayAllBytes(bool all) {
  settings_.setPlayAllBytes(all);
  engine().setPlayAllBytes(all);
}

// Built anew for each right click, so marks and recent files match the present state. The caller
// owns the menu; the Record, Scene view and Gallery actions belong to the window and outlive it.
std::unique_ptr<QMenu> MainWindow::displayMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("displayMenu");
  QMenu* zoom = menu->addMenu("&Zoom");
  // A QActionGroup is exclusive by default, so a single entry among the factors and Fit carries
  // the mark. The zoom steps below stay outside it.
  auto* factors = new QActionGroup(zoom);
  const int current = zoom_.stored();
  for (int k = ZoomModel::kMinFactor; k <= ZoomModel::kMaxFactor; ++k) {
    QAction* a = zoom->addAction(QString("&%1x").arg(k));
    a->setObjectName(QString("zoom%1").arg(k));
    a->setCheckable(true);
    a->setChecked(current == k);
    factors->addAction(a);
    connect(a, &QAction::triggered, this, [this, k] { setZoom(k); });
  }
  QAction* fit = zoom->addAction("&Fit");
  fit->setObjectName("zoomFit");
  fit->setCheckable(true);
  fit->setChecked(zoom_.fit());
  factors->addAction(fit);
  connect(fit, &QAction::triggered, this, [this] { setZoom(ZoomModel::kFitStored); });
  zoom->addSeparator();
  connect(zoom->addAction("Zoom in\tCtrl++"), &QAction::triggered, this, &MainWindow::zoomIn);
  connect(zoom->addAction("Zoom out\tCtrl+-"), &QAction::triggered, this, &MainWindow::zoomOut);
  connect(zoom->addAction("Natural size\tCtrl+0"), &QAction::triggered, this,
          [this] { setZoom(1); });

  QMenu* recent = menu->addMenu("&Recent files");
  recent->setObjectName("recentMenu");
  recent->setEnabled(!recent_.entries().empty());
  int n = 0;
  for (const std::string& entry : recent_.entries()) {
    const QString path = fromLocal(entry);
    // The mnemonic digits run 1 to 9 and then 0: n = 0 gives 1, n = 8 gives 9, n = 9 gives 0. The
    // object names count from recent0.
    QAction* a = recent->addAction(QString("&%1  %2").arg(n == 9 ? 0 : n + 1).arg(path));
    a->setObjectName(QString("recent%1").arg(n++));
    a->setData(path);
    connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
  }

  // Refreshes the enabled states and the Scene view mark before the shared actions are shown.
  updateActions();
  menu->addAction(action(Command::Record));

  menu->addSeparator();
  QAction* all = menu->addAction(kPlayAllBytesText);
  all->setObjectName("playAllBytes");
  all->setCheckable(true);
  all->setChecked(playAllBytes());
  // Connected after setChecked(), because toggled also fires for changes made by code and would
  // apply the setting while the menu is being built.
  connect(all, &QAction::toggled, this, [this](bool on) { setPlayAllBytes(on); });
  menu->addAction(action(Command::SceneView));
  menu->addAction(action(Command::Gallery));
  QAction* ordinary = menu->addAction(kOrdinaryWindowText);
  ordinary->setObjectName("ordinaryWindow");
  ordinary->setCheckable(true);
  ordinary->setChecked(ordinaryWindow());
  // Applied once the menu has closed: the window's flags change and it is shown again.
  connect(ordinary, &QAction::toggled, this, [this](bool on) {
    QMetaObject::invokeMethod(
        this, [this, on] { setOrdinaryWindow(on); }, Qt::QueuedConnection);
  });
  return menu;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (playing() || !displayArea->geometry().contains(event->pos())) {
    event->ignore();
    return;
  }
  // exec() returns when the menu closes, and the temporary owner deletes the menu after that, at
  // the end of the statement.
  displayMenu()->exec(event->globalPos());
}

// Created on first use and connected once; the window, as its parent, deletes it.
GalleryWindow& MainWindow::gallery() {
  if (!gallery_) {
    gallery_ = new GalleryWindow(this);
    connect(gallery_, &GalleryWindow::fileChosen, this, &MainWindow::chooseFromGallery);
  }
  return *gallery_;
}

// Also called by setSceneView() while the gallery is visible, to pass on the new view. The render
// settings go in before a folder is shown, so its pictures can follow them.
void MainWindow::galleryCommand() {
  gallery();
  gallery::RenderSettings settings = renderSettingsOf(engine(), playAllBytes());
  settings.scene = sceneView();
  gallery_->setRenderSettings(std::move(settings));
  const std::string current = session_->fileName();
  const QString folder = QFileInfo(fromLocal(current)).absolutePath();
  // A current file that is the gallery's own copy reopens the gallery as it stands. Otherwise
  // /art/a.ans shows /art, and with no file or a vanished folder the user is asked for one.
  if (!current.empty() && gallery_->holdsCopy(current)) {
    gallery_->reopen();
  } else if (!current.empty() && QFileInfo(folder).isDir()) {
    gallery_->showFolder(folder);
  } else {
    // Shown first, so the folder dialog opens in front, over the gallery.
    gallery_->reopen();
    gallery_->openFolderDialog();
  }
}

void MainWindow::chooseFromGallery(const QString& path, bool copy) {
  if (playing()) {  // the gallery is a window of its own, not held by the playback
    dialogs_->beep();
    return;
  }
  guarded([&] {
    chooseAnsiFile(path);
    // chooseAnsiFile() has just put the path among the recent files; a copy is taken out again and
    // the list stored once more.
    if (copy) {
      recent_.remove(localPath(path));
      storeRecentFiles();
    }
  });
  // Comes after guarded(), so the main window moves to the front even when opening failed.
  activateWindow();
  raise();
}

}  // namespace tapestra::app
