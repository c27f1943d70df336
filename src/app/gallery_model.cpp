/*
 * Feeds an icon view with thumbnails that workers make and the model's own thread stores. load()
 * resets the rows and starts a loader, whose callback queues each result to arrive(), which fills
 * the row and announces it. data() answers with the picture or a tile and, by being asked, tells
 * the loader which rows matter now. A row's picture and its entry in shown_ come and go together.
 */
#include "app/gallery_model.h"

#include <QPainter>

#include "app/bitmap_image.h"
#include "app/local_path.h"

namespace tapestra::app {

namespace {

// A side of 0 would give a null QImage, which QPainter cannot draw on, so a 0x0 size becomes a 1x1
// tile.
QImage tile(Size size, bool crossed) {
  QImage image(std::max(1, size.width), std::max(1, size.height), QImage::Format_RGB32);
  image.fill(QColor(40, 40, 40));
  if (crossed) {
    QPainter p(&image);
    p.setPen(QPen(QColor(170, 60, 60), 3));
    p.drawLine(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, image.height() - 1, image.width() - 1, 0);
  }
  return image;
}

}  // namespace

GalleryModel::GalleryModel(QObject* parent) : QAbstractListModel(parent) {}

GalleryModel::~GalleryModel() {
  stop();
}

void GalleryModel::stop() {
  // Joins the workers; calls they queued before are dropped by the generation check.
  loader_.reset();
}

void GalleryModel::load(gallery::Listing listing, gallery::RenderSettings settings,
                        gallery::ThumbnailCache cache, unsigned workers) {
  stop();
  beginResetModel();
  // Changes only here: a result queued under generation 4 finds 5 after the next load and is
  // ignored, though its row number may exist in the new listing too.
  ++generation_;
  listing_ = std::move(listing);
  items_ = listing_.items;
  rows_.assign(items_.size(), Row());
  shown_.clear();
  arrived_ = fromCache_ = 0;
  thumbnailSize_ = settings.thumbnailSize();
  pending_ = tile(thumbnailSize_, false);
  failed_ = tile(thumbnailSize_, true);
  endResetModel();
  // With no rows arrive() never runs, so the end is announced here.
  if (items_.empty()) {
    emit allArrived();
    return;
  }
  const quint64 generation = generation_;
  loader_ = std::make_unique<gallery::ThumbnailLoader>(
      items_, std::move(settings), std::move(cache),
      [this, generation](gallery::ThumbnailResult r) {
        // Called by the loader's workers, so it touches no row itself; the shared pointer lets the
        // queued lambda be copied without copying the picture.
        auto shared = std::make_shared<gallery::ThumbnailResult>(std::move(r));
        QMetaObject::invokeMethod(
            this,
            [this, generation, shared] {
              if (generation == generation_) arrive(std::move(*shared));
            },
            Qt::QueuedConnection);
      },
      workers);
}

void GalleryModel::arrive(gallery::ThumbnailResult r) {
  if (r.row >= rows_.size()) return;
  Row& row = rows_[r.row];
  // Only a dropped row accepts a second result.
  if (row.done && !row.dropped) return;
  const bool first = !row.done;
  row.done = true;
  row.dropped = row.asked = false;
  if (!r.picture.empty()) {
    row.picture = toImage(r.picture);
    shown_.push_front(r.row);
    row.use = shown_.begin();
    // With a limit of 600, the 601st picture pushes out the one at the back. The limit is at least
    // 1, so the new picture at the front survives.
    while (int(shown_.size()) > maxPictures_) {
      Row& old = rows_[shown_.back()];
      old.picture = QImage();
      old.dropped = true;
      shown_.pop_back();
    }
  }
  row.title = QString::fromStdString(r.title);
  row.author = QString::fromStdString(r.author);
  row.error = QString::fromStdString(r.error);
  const QModelIndex i = index(int(r.row));
  emit dataChanged(i, i);
  // A remade picture was counted the first time; counting it again would push arrived_ past the
  // row count.
  if (!first) return;
  ++arrived_;
  if (r.fromCache) ++fromCache_;
  emit thumbnailArrived(int(r.row));
  if (arrived_ == int(rows_.size())) emit allArrived();
}

void GalleryModel::used(std::size_t n) const {
  // Splicing moves the node without invalidating iterators, so row.use stays valid. The row must
  // hold a picture, or use points nowhere.
  shown_.splice(shown_.begin(), shown_, rows_[n].use);
}

int GalleryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(items_.size());
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(items_.size())) return {};
  const std::size_t n = std::size_t(index.row());
  Row& row = rows_[n];  // rows_ is mutable: the use order and the requests change
  const QString name = fromLocal(items_[n].name);
  switch (role) {
    case Qt::DisplayRole: {
      QString text = name;
      if (!row.title.isEmpty()) text += "\n" + row.title;
      if (!row.author.isEmpty()) text += "\n" + row.author;
      return text;
    }
    case Qt::DecorationRole:
      if (!row.done) {
        // The view asks for what it shows: those rows are made first.
        if (loader_) loader_->request(n);
        return pending_;
      }
      if (row.dropped) {
        if (loader_ && !row.asked) loader_->reload(n);
        row.asked = true;
        return pending_;
      }
      if (row.picture.isNull()) return failed_;
      used(n);
      return row.picture;
    case Qt::ToolTipRole: {
      QString tip = name;
      if (!row.title.isEmpty()) tip += "\nTitle: " + row.title;
      if (!row.author.isEmpty()) tip += "\nAuthor: " + row.author;
      if (!row.error.isEmpty()) tip += "\n" + row.error;
      return tip;
    }
    default:
      return {};
  }
}

}  // namespace tapestra::app
