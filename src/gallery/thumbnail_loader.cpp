#include "gallery/thumbnail_loader.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "platform/stream.h"
#include "render/sauce_record.h"

namespace tapestra::gallery {

unsigned ThumbnailLoader::defaultWorkers() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1u, 8u);
}

ThumbnailLoader::ThumbnailLoader(std::vector<Item> items, RenderSettings settings,
                                 ThumbnailCache cache, Ready ready, unsigned workers)
    : items_(std::move(items)),
      settings_(std::move(settings)),
      thumbnailSize_(settings_.thumbnailSize()),
      settingsKey_(settings_.key()),
      cache_(std::move(cache)),
      ready_(std::move(ready)),
      taken_(items_.size(), false) {
  if (workers == 0) workers = defaultWorkers();
  workers =
      std::max(1u, std::min<unsigned>(workers, unsigned(std::max<std::size_t>(1, items_.size()))));
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(i); });
}

ThumbnailLoader::~ThumbnailLoader() {
  cancel();
}

void ThumbnailLoader::cancel() {
  cancel_.store(true);
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  done_.notify_all();
}

void ThumbnailLoader::wait() {
  std::unique_lock lock(m_);
  done_.wait(lock, [this] { return finished_ == items_.size() || cancel_.load(); });
}

void ThumbnailLoader::request(std::size_t row) {
  std::lock_guard lock(m_);
  if (row >= items_.size() || taken_[row]) return;
  requests_.push_back(row);
  if (requests_.size() > kMaxRequests) requests_.pop_front();
}

bool ThumbnailLoader::next(std::size_t& row) {
  std::lock_guard lock(m_);
  // The latest request first: the rows just scrolled to.
  while (!requests_.empty()) {
    const std::size_t r = requests_.back();
    requests_.pop_back();
    if (!taken_[r]) {
      taken_[r] = true;
      row = r;
      return true;
    }
  }
  while (sweep_ < items_.size() && taken_[sweep_]) ++sweep_;
  if (sweep_ == items_.size()) return false;
  taken_[sweep_] = true;
  row = sweep_++;
  return true;
}

void ThumbnailLoader::work(unsigned index) {
  PrivateFolder copies;  // this worker's copies of pack members
  std::size_t row = 0;
  while (!cancel_.load() && next(row)) {
    ThumbnailResult r = make(row, copies, index);
    if (cancel_.load()) break;
    ready_(std::move(r));
    std::lock_guard lock(m_);
    if (++finished_ == items_.size()) done_.notify_all();
  }
  // A single worker may sweep the cache folder when the work is done.
  if (index == 0 && !cancel_.load()) cache_.trim();
}

ThumbnailResult ThumbnailLoader::make(std::size_t row, PrivateFolder& copies, unsigned index) {
  ThumbnailResult r;
  r.row = row;
  const Item& item = items_[row];
  if (!item.refusal.empty()) {
    r.error = item.refusal;
    return r;
  }
  std::string path = item.source;
  try {
    if (item.isMember()) path = copies.copyMember(item, "member" + std::to_string(index));
    std::string key;
    {
      // Read in small pieces, never whole: the record from the end, then the bytes' hash.
      FileStream in(path, FileStream::Mode::Read);
      const render::SauceInfo info = render::readSauce(in);
      if (info.record) {
        r.title = info.record->title;
        r.author = info.record->author;
      }
      key = cacheKey(in, settingsKey_, batch::kDefaultMaxMemberBytes);
    }
    if (auto picture = cache_.load(key, thumbnailSize_)) {
      r.picture = std::move(*picture);
      r.fromCache = true;
      ++cached_;
      return r;
    }
    Thumbnail t = renderThumbnail(path, settings_, &cancel_);
    ++rendered_;
    r.picture = std::move(t.picture);
    r.error = std::move(t.error);
    if (r.error.empty() && !r.picture.empty()) cache_.store(key, r.picture);
  } catch (const std::exception& e) {
    r.picture = Bitmap();
    r.error = e.what();
  }
  return r;
}

}  // namespace tapestra::gallery
