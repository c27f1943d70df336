#pragma once
// The thumbnails of a listing, made by a small pool of worker threads: each item's bytes are
// read (a pack member through a private copy), its title and author taken from its metadata
// record, and its picture taken from the cache or rendered and stored there. The items asked
// for last (those the view shows) come first, then the rest in order, so every thumbnail
// arrives in the end. Results are handed to a callback on the worker's thread. Cancelling (or
// destroying the loader) ends the playbacks in progress and waits for the workers.
//
// In a pack the copies are made in the pack's order, so requests only matter for reloads.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gallery/gallery_items.h"
#include "gallery/private_copy.h"
#include "gallery/thumbnail_cache.h"
#include "gallery/thumbnail_render.h"

namespace tapestra::gallery {

struct ThumbnailResult {
  std::size_t row = 0;
  Bitmap picture;             // empty for a file that could not be played: a placeholder is shown
  std::string title, author;  // from the metadata record, empty without one
  std::string error;          // why there is no picture
  bool fromCache = false;
};

class ThumbnailLoader {
 public:
  using Ready = std::function<void(ThumbnailResult)>;

  // `workers` 0: one per core but one (for the window), at least 1, at most 8.
  ThumbnailLoader(std::vector<Item> items, RenderSettings settings, ThumbnailCache cache,
                  Ready ready, unsigned workers = 0);
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  // Asks for `row` before the others (the view shows it now).
  void request(std::size_t row);
  // Makes `row` again, first of all (its picture was dropped to bound the memory and is shown
  // again now); from the cache, as a rule. The workers wait for such requests until the end.
  void reload(std::size_t row);
  // Stops every worker after its current item and waits for them; no callback follows.
  void cancel();
  // Waits until every item has been handed to the callback (or the loader was cancelled).
  void wait();

  unsigned workers() const { return unsigned(threads_.size()); }
  // How many pictures were rendered and how many came from the cache.
  int rendered() const { return rendered_.load(); }
  int cached() const { return cached_.load(); }

  static unsigned defaultWorkers();

 private:
  // A row to make, with the copy of its member when one thread copies a whole pack.
  struct Job {
    std::size_t row = 0;
    std::string copy;   // the member's copy; empty for files
    std::string error;  // why the member could not be copied
  };

  void work();
  void copyPack();
  bool next(Job& job);
  ThumbnailResult make(const Job& job, PrivateFolder& copies);
  // `typeName`: the name whose ending tells the format (a member's), when not the path's.
  ThumbnailResult fromFile(std::size_t row, const std::string& path,
                           const std::string& typeName = {});

  std::vector<Item> items_;
  RenderSettings settings_;
  Size thumbnailSize_;
  std::string settingsKey_;
  ThumbnailCache cache_;
  Ready ready_;

  std::mutex m_;
  std::condition_variable done_;
  std::condition_variable wake_;
  std::vector<bool> taken_;
  // Rows asked for, each at most once (so never more than the rows), the latest at the back.
  std::vector<bool> queued_;
  std::deque<std::size_t> requests_;
  std::size_t sweep_ = 0;
  std::size_t finished_ = 0;
  std::atomic<bool> cancel_{false};
  std::atomic<int> rendered_{0};
  std::atomic<int> cached_{0};

  // The members of one pack are copied by one thread in the pack's order (a pack is read as a
  // stream), at most a few copies ahead of the workers; the workers take them from `copied_`.
  bool onePack_ = false;
  std::deque<Job> copied_;
  std::size_t copyRoom_ = 0;
  bool copyingDone_ = false;
  PrivateFolder packCopies_;
  std::thread copier_;
  std::vector<std::thread> threads_;
};

}  // namespace tapestra::gallery
