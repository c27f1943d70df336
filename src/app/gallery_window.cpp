/*
 * Shows the art of one folder or pack as thumbnails and reports the file the user picks through
 * fileChosen(). The dialogs, showFolder() and showPack() end in show(), which remembers the
 * source, sizes the grid and starts the model's loading. Arriving thumbnails lead to
 * showProgress(), which rewrites the status line, and activating a row leads to chooseRow().
 * Closing the window stops the loading but keeps the source, so reopen() can list it again.
 */
#include "app/gallery_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gallery_model.h"
#include "app/gallery_tile.h"
#include "app/local_path.h"
#include "gallery/thumbnail_cache.h"

namespace tapestra::app {

gallery::RenderSettings renderSettingsOf(const render::Engine& engine, bool allBytes) {
  gallery::RenderSettings s;
  s.painter = engine.probe().painter;
  const auto& state = engine.state();
  // An engine that has no cell size yet leaves s.cell at its default.
  if (state.cellWidth > 0 && state.cellHeight > 0)
    s.cell = Size{int(state.cellWidth), int(state.cellHeight)};
  s.allBytes = allBytes;
  return s;
}

namespace {

std::optional<QString> dialogChooser(QWidget* parent, bool pack, const QString& start) {
  const QString chosen =
      pack ? QFileDialog::getOpenFileName(
                 parent, "Open pack", start,
                 "Art packs (*.zip *.ZIP *.lha *.LHA *.lzh *.LZH *.arj *.ARJ *.rar *.RAR *.7z "
                 "*.tar *.tgz);;All (*)")
           : QFileDialog::getExistingDirectory(parent, "Open folder", start);
  // Qt's dialogs return an empty string when the user cancels.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

}  // namespace

// The main window stays on top of others; the gallery joins it there, or it would open behind.
GalleryWindow::GalleryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("galleryWindow");
  setWindowTitle("Gallery");
  cacheFolder_ = gallery::defaultCacheFolder();
  chooser_ = [this](bool pack, const QString& start) { return dialogChooser(this, pack, start); };

  auto* folderButton = new QPushButton("Open &folder...", this);
  folderButton->setObjectName("openFolder");
  auto* packButton = new QPushButton("Open &pack...", this);
  packButton->setObjectName("openPack");
  status_ = new QLabel(this);
  status_->setObjectName("galleryStatus");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setText("Open a folder or a pack of ANSI art");
  auto* top = new QHBoxLayout;
  top->addWidget(folderButton);
  top->addWidget(packButton);
  top->addWidget(status_, 1);

  model_ = new GalleryModel(this);
  view_ = new QListView(this);
  view_->setObjectName("galleryView");
  view_->setViewMode(QListView::IconMode);
  view_->setMovement(QListView::Static);
  view_->setResizeMode(QListView::Adjust);
  view_->setUniformItemSizes(true);
  view_->setLayoutMode(QListView::Batched);
  view_->setBatchSize(200);
  // One line each for the name, the title and the author, elided where too long.
  view_->setWordWrap(false);
  view_->setTextElideMode(Qt::ElideMiddle);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSpacing(6);
  view_->setModel(model_);
  // setItemDelegate() takes no ownership; the view deletes the delegate as its parent.
  view_->setItemDelegate(new GalleryTileDelegate(view_));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(view_, 1);
  resize(900, 640);

  connect(folderButton, &QPushButton::clicked, this, [this] { openFolderDialog(); });
  connect(packButton, &QPushButton::clicked, this, [this] { openPackDialog(); });
  // Enter, and a double-click (or the style's activating click), on a thumbnail.
  connect(view_, &QListView::activated, this, [this](const QModelIndex& i) { chooseRow(i.row()); });
  connect(model_, &GalleryModel::thumbnailArrived, this, [this] { showProgress(); });
}

GalleryWindow::~GalleryWindow() = default;

void GalleryWindow::show(const gallery::Listing& listing, bool pack) {
  // reopen() and the dialogs use this text as a path, so the listing's title has to be one that
  // can be listed again.
  source_ = fromLocal(listing.title);
  sourceIsPack_ = pack;
  setWindowTitle("Gallery - " + source_);
  const Size box = settings_.box;
  // Room for the thumbnail and three lines of text: name, title, author.
  const int line = view_->fontMetrics().height();
  view_->setIconSize(QSize(box.width, box.height));
  // The grid cell must not be smaller than GalleryTileDelegate::sizeHint(), which adds 6 to the
  // width and 9 to the height. A 160x100 box with 16 px lines gives 184x164 here against 166x157
  // there.
  view_->setGridSize(QSize(box.width + 24, box.height + 3 * line + 16));
  model_->load(listing, settings_, gallery::ThumbnailCache(cacheFolder_), workers_);
  // Needed here as well, since an empty listing brings no thumbnail that would trigger it.
  showProgress();
  // Qualified because show(listing, pack) hides the inherited show().
  QWidget::show();
  raise();
  activateWindow();
  if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0));
  view_->setFocus();
}

void GalleryWindow::showFolder(const QString& folder) {
  show(gallery::listFolder(localPath(folder)), false);
}

void GalleryWindow::showPack(const QString& pack) {
  show(gallery::listPack(localPath(pack)), true);
}

void GalleryWindow::reopen() {
  // Nothing has been opened yet, so there is only the empty window to show.
  if (source_.isEmpty()) {
    QWidget::show();
    return;
  }
  sourceIsPack_ ? showPack(source_) : showFolder(source_);
}

bool GalleryWindow::openFolderDialog() {
  // From a pack the dialog starts in the folder that holds it: /art/a.zip gives /art.
  const QString start = sourceIsPack_ ? QFileInfo(source_).absolutePath() : source_;
  const auto chosen = chooser_(false, start);
  if (!chosen) return false;
  showFolder(*chosen);
  return true;
}

bool GalleryWindow::openPackDialog() {
  const QString start = sourceIsPack_ ? QFileInfo(source_).absolutePath() : source_;
  const auto chosen = chooser_(true, start);
  if (!chosen) return false;
  showPack(*chosen);
  return true;
}

QString GalleryWindow::statusText() const {
  return status_->text();
}

// arrived() counts failures too, so the middle part goes away once each file has an answer: "3
// files, 1 shown" ends as "3 files". Each call also replaces a message left by chooseRow().
void GalleryWindow::showProgress() {
  const int n = model_->rowCount();
  QString text = n == 1 ? QString("1 file") : QString("%1 files").arg(n);
  if (model_->arrived() < n) text += QString(", %1 shown").arg(model_->arrived());
  const std::string& error = model_->listing().error;
  if (!error.empty()) text += "; " + fromLocal(error);
  status_->setText(text);
}

void GalleryWindow::chooseRow(int row) {
  // item() does not check its index, so the range is checked before it is called.
  if (row < 0 || row >= model_->rowCount()) return;
  const gallery::Item& item = model_->item(row);
  if (!item.refusal.empty()) {
    QApplication::beep();
    status_->setText(fromLocal(item.name) + ": " + fromLocal(item.refusal));
    return;
  }
  // A plain file is opened where it lies; a pack member needs a copy on disk first.
  if (!item.isMember()) {
    emit fileChosen(fromLocal(item.source), false);
    return;
  }
  try {
    // If copying throws, the reason goes to the status line and fileChosen() is not emitted.
    const std::string copy = chosen_.copy(item);
    emit fileChosen(fromLocal(copy), true);
  } catch (const std::exception& e) {
    QApplication::beep();
    status_->setText(fromLocal(item.name) + ": " + QString::fromLocal8Bit(e.what()));
  }
}

void GalleryWindow::keyPressEvent(QKeyEvent* event) {
  // Only Esc without modifiers counts. close() runs closeEvent(), so the workers stop on this path
  // too.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void GalleryWindow::closeEvent(QCloseEvent* event) {
  // Closing a widget only hides it by default, so the workers would go on without this call.
  model_->stop();
  QWidget::closeEvent(event);
}

}  // namespace tapestra::app
