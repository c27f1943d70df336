#pragma once
// The gallery's list for a QListView in icon mode: one row per item of a listing, its text the
// name with the title and author of the metadata record, its picture the thumbnail once the
// workers have made it (a dark tile until then, a crossed one with the error as tooltip when
// the file could not be played). Asking for a row's picture asks the workers for it first;
// pictures arrive through queued calls, so the model is only ever touched on its own thread.
// At most maxPictures() pictures are held: those shown longest ago are dropped and made again
// (from the cache) when they are shown again, so a folder of any size takes bounded memory.

#include <QAbstractListModel>
#include <QImage>
#include <algorithm>
#include <list>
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
  // About 64 KB each at the usual thumbnail size.
  static constexpr int kDefaultMaxPictures = 600;
  int maxPictures() const { return maxPictures_; }
  void setMaxPictures(int n) { maxPictures_ = std::max(1, n); }
  int picturesHeld() const { return int(shown_.size()); }
  // The tile shown while a picture is being made.
  const QImage& pendingPicture() const { return pending_; }

 signals:
  void thumbnailArrived(int row);
  void allArrived();

 private:
  struct Row {
    QImage picture;
    QString title, author, error;
    bool done = false;     // arrived at least once
    bool dropped = false;  // its picture was dropped and is asked for again when shown
    bool asked = false;    // asked for again, not back yet
    std::list<std::size_t>::iterator use;  // in shown_ while the picture is held
  };
  void arrive(gallery::ThumbnailResult result);
  // Marks the row's picture as just shown (data() is const to the view, the use order is not).
  void used(std::size_t row) const;

  gallery::Listing listing_;
  std::vector<gallery::Item> items_;
  mutable std::vector<Row> rows_;
  // Rows holding a picture, the one shown last first.
  mutable std::list<std::size_t> shown_;
  int maxPictures_ = kDefaultMaxPictures;
  std::unique_ptr<gallery::ThumbnailLoader> loader_;
  Size thumbnailSize_{};
  QImage pending_, failed_;
  int arrived_ = 0;
  int fromCache_ = 0;
  quint64 generation_ = 0;
};

}  // namespace tapestra::app
