#pragma once
// The gallery's list for a QListView in icon mode: one row per item of a listing, its text the
// name with the title and author of the metadata record, its picture the thumbnail once the
// workers have made it (a dark tile until then, a crossed one with the error as tooltip when
// the file could not be played). Asking for a row's picture asks the workers for it first;
// pictures arrive through queued calls, so the model is only ever touched on its own thread.

#include <QAbstractListModel>
#include <QImage>
#include <memory>
#include <vector>

#include "gallery/gallery_items.h"
#include "gallery/thumbnail_loader.h"

namespace tapestra::app {

class GalleryModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit GalleryModel(QObject* parent = nullptr);
  ~GalleryModel() override;

  // Shows the listing's items and starts the workers (`workers` 0: one per core but one); a
  // loading in progress is cancelled first.
  void load(gallery::Listing listing, gallery::RenderSettings settings,
            gallery::ThumbnailCache cache, unsigned workers = 0);
  // Ends the loading (the gallery closes); the pictures that arrived stay.
  void stop();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const gallery::Item& item(int row) const { return items_[std::size_t(row)]; }
  const gallery::Listing& listing() const { return listing_; }
  // Thumbnails (or failures) arrived so far, and of those how many from the cache.
  int arrived() const { return arrived_; }
  int fromCache() const { return fromCache_; }
  Size thumbnailSize() const { return thumbnailSize_; }

 signals:
  void thumbnailArrived(int row);
  void allArrived();

 private:
  struct Row {
    QImage picture;
    QString title, author, error;
    bool done = false;
  };
  void arrive(gallery::ThumbnailResult result);

  gallery::Listing listing_;
  std::vector<gallery::Item> items_;
  std::vector<Row> rows_;
  std::unique_ptr<gallery::ThumbnailLoader> loader_;
  Size thumbnailSize_{};
  QImage pending_, failed_;
  int arrived_ = 0;
  int fromCache_ = 0;
  quint64 generation_ = 0;
};

}  // namespace tapestra::app
