/*
 * Turns items into thumbnails in a loop that each worker runs: next() picks a row, make() finds
 * its file and fromFile() yields the picture, which goes to the callback. If all members share one
 * pack, copyPack() feeds the workers through the bounded queue copied_; otherwise a worker copies
 * a member itself. The row flags, queues and counters that pick the work are shared under m_.
 * wake_ serves both idle workers and a copier short of room, while done_ serves wait().
 */
#include "gallery/thumbnail_loader.h"

#include "canvas/art_format.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "batch/pack_reader.h"
#include "canvas/art_format.h"
#include "platform/cpu_count.h"
#include "platform/stream.h"
#include "render/sauce_record.h"

namespace tapestra::gallery {

// With 12 usable cores this gives 8, with 4 it gives 3, and with one core the 0 is raised to 1.
unsigned ThumbnailLoader::defaultWorkers() {
  // One core is left to the window.
  return unsigned(std::clamp(usableCores() - 1, 1, 8));
}

// The initializers read the members items_ and settings_, since the parameters are already moved
// from. This relies on both being declared before the fields derived from them.
ThumbnailLoader::ThumbnailLoader(std::vector<Item> items, RenderSettings settings,
                                 ThumbnailCache cache, Ready ready, unsigned workers)
    : items_(std::move(items)),
      settings_(std::move(settings)),
      thumbnailSize_(settings_.thumbnailSize()),
      settingsKey_(settings_.key()),
      cache_(std::move(cache)),
      ready_(std::move(ready)),
      taken_(items_.size(), false),
      queued_(items_.size(), false) {
  if (workers == 0) workers = defaultWorkers();
  // No more workers than items, yet never none: 8 workers for 3 items become 3, and an empty list
  // still gets one.
  workers =
      std::max(1u, std::min<unsigned>(workers, unsigned(std::max<std::size_t>(1, items_.size()))));
  const Item* member = nullptr;
  onePack_ = true;
  for (const Item& i : items_) {
    if (!i.isMember()) continue;
    // Comparing with the previous member is enough to find a second source. Plain files in between
    // are skipped and do not end the one-pack mode.
    if (member && i.source != member->source) onePack_ = false;
    member = &i;
  }
  onePack_ = onePack_ && member;
  if (onePack_) {
    copyRoom_ = 2 * workers;
    copier_ = std::thread([this] { copyPack(); });
  }
  // Threads start last because they read onePack_ and the other fields at once.
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

ThumbnailLoader::~ThumbnailLoader() {
  cancel();
}

void ThumbnailLoader::cancel() {
  {
    // cancel_ is atomic but still set under m_: otherwise a thread that had just checked it could
    // miss the notification, sleep on, and block the joins below. A second call finds nothing
    // joinable. Not for use inside the callback, where a worker would join itself.
    std::lock_guard lock(m_);
    cancel_.store(true);
  }
  wake_.notify_all();
  if (copier_.joinable()) copier_.join();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  done_.notify_all();
}

void ThumbnailLoader::wait() {
  std::unique_lock lock(m_);
  done_.wait(lock, [this] { return finished_ >= items_.size() || cancel_.load(); });
}

void ThumbnailLoader::request(std::size_t row) {
  {
    std::lock_guard lock(m_);
    // A pack is read in its own order; asking changes nothing there.
    if (onePack_ || row >= items_.size() || taken_[row] || queued_[row]) return;
    queued_[row] = true;
    requests_.push_back(row);
  }
  wake_.notify_one();
}

void ThumbnailLoader::reload(std::size_t row) {
  {
    std::lock_guard lock(m_);
    // A row not yet taken is still to come, so there is nothing to repeat.
    if (row >= items_.size() || !taken_[row]) return;
    taken_[row] = false;
    // The sweep can take a row whose request is still queued; that old entry then serves the
    // reload.
    if (!queued_[row]) requests_.push_back(row);
    queued_[row] = true;
  }
  wake_.notify_one();
}

void ThumbnailLoader::copyPack() {
  std::vector<batch::WantedMember> wanted;
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < items_.size(); ++row) {
    const Item& i = items_[row];
    // Must stay the exact opposite of the test in next()'s sweep, or a row would be made twice or
    // never.
    if (!i.isMember() || !i.refusal.empty()) continue;
    wanted.push_back({i.memberIndex, i.member});
    rows.push_back(row);
  }
  auto hand = [this](Job job) {
    std::unique_lock lock(m_);
    wake_.wait(lock, [this] { return copied_.size() < copyRoom_ || cancel_.load(); });
    // No worker will take the job any more, so its copy is deleted here; false tells the caller to
    // stop.
    if (cancel_.load()) {
      std::error_code ec;
      if (!job.copy.empty()) std::filesystem::remove(job.copy, ec);
      return false;
    }
    copied_.push_back(std::move(job));
    wake_.notify_all();
    return true;
  };
  std::string folder;
  try {
    folder = packCopies_.path();
  } catch (const std::exception& e) {
    // Each row still gets a job carrying the error, so that finished_ can reach the total and
    // wait() returns.
    for (std::size_t k = 0; k < rows.size(); ++k)
      if (!hand({rows[k], "", e.what()})) break;
  }
  if (!folder.empty()) {
    // The callbacks' k counts wanted members, not rows: if row 1 of three is refused, rows is {0,
    // 2} and k = 1 gives "m2". Row numbers keep copies apart even when members share a name.
    batch::extractMembers(
        items_[rows.empty() ? 0 : rows[0]].source, wanted, batch::kDefaultMaxMemberBytes,
        [&](std::size_t k) { return folder + "/m" + std::to_string(rows[k]); },
        [&](std::size_t k, const std::string& error) {
          const std::string copy = folder + "/m" + std::to_string(rows[k]);
          if (!error.empty()) {
            std::error_code ec;
            std::filesystem::remove(copy, ec);
          }
          return hand({rows[k], error.empty() ? copy : "", error});
        });
  }
  std::lock_guard lock(m_);
  copyingDone_ = true;
  wake_.notify_all();
}

bool ThumbnailLoader::next(Job& job) {
  std::unique_lock lock(m_);
  // m_ is held from these checks until the wait releases it, so work queued under m_ in between
  // cannot go unnoticed.
  for (;;) {
    if (cancel_.load()) return false;
    // The latest request first: the rows just scrolled to (in a pack, only pictures asked for
    // again, each then copied on its own).
    while (!requests_.empty()) {
      const std::size_t r = requests_.back();
      requests_.pop_back();
      queued_[r] = false;
      // The sweep may have taken this row since it was requested; such an entry is dropped.
      if (!taken_[r]) {
        taken_[r] = true;
        job = {r, "", ""};
        return true;
      }
    }
    if (onePack_) {
      // Items that are no member to copy (refused ones) first, then the copies in order.
      while (sweep_ < items_.size()) {
        const std::size_t r = sweep_++;
        if (!items_[r].isMember() || !items_[r].refusal.empty()) {
          taken_[r] = true;
          job = {r, "", ""};
          return true;
        }
      }
      if (!copied_.empty()) {
        job = std::move(copied_.front());
        copied_.pop_front();
        taken_[job.row] = true;
        wake_.notify_all();
        return true;
      }
    } else {
      while (sweep_ < items_.size() && taken_[sweep_]) ++sweep_;
      if (sweep_ < items_.size()) {
        taken_[sweep_] = true;
        job = {sweep_++, "", ""};
        return true;
      }
    }
    // Everything made: the worker stays for pictures asked for again, until the end.
    wake_.wait(lock);
  }
}

void ThumbnailLoader::work() {
  PrivateFolder copies;  // this worker's copies of members of packs other than one
  Job job;
  while (!cancel_.load() && next(job)) {
    ThumbnailResult r = make(job, copies);
    if (!job.copy.empty()) {
      std::error_code ec;
      std::filesystem::remove(job.copy, ec);
    }
    // A result that cancelling may have cut short is dropped here.
    if (cancel_.load()) break;
    // Called without m_, so the callback may call request() or reload(); several workers can be in
    // it at once.
    ready_(std::move(r));
    bool last = false;
    {
      std::lock_guard lock(m_);
      last = ++finished_ == items_.size();  // pictures asked for again count beyond
    }
    if (last) {
      // The last one sweeps the cache folder when the work is done.
      cache_.trim();
      done_.notify_all();
    }
  }
}

ThumbnailResult ThumbnailLoader::make(const Job& job, PrivateFolder& copies) {
  const Item& item = items_[job.row];
  if (!item.refusal.empty() || !job.error.empty()) {
    ThumbnailResult r;
    r.row = job.row;
    r.error = !item.refusal.empty() ? item.refusal : job.error;
    return r;
  }
  // A member's copy is named by the loader: the member's ending tells its format.
  if (!job.copy.empty()) return fromFile(job.row, job.copy, item.member);
  if (!item.isMember()) return fromFile(job.row, item.source);
  try {
    // The fixed name replaces this worker's previous copy, which is why each worker has its own
    // folder. It has no ending, so the member's name is passed along for the format.
    return fromFile(job.row, copies.copyMember(item, "member"), item.member);
  } catch (const std::exception& e) {
    ThumbnailResult r;
    r.row = job.row;
    r.error = e.what();
    return r;
  }
}

ThumbnailResult ThumbnailLoader::fromFile(std::size_t row, const std::string& path,
                                          const std::string& typeName) {
  ThumbnailResult r;
  r.row = row;
  try {
    std::string key;
    {
      // Read in small pieces, never whole: the record from the end, then the bytes' hash.
      FileStream in(path, FileStream::Mode::Read);
      const render::SauceInfo info = render::readSauce(in);
      // Taken before the cache lookup, so a cached or failed picture keeps its title and author.
      if (info.record) {
        r.title = info.record->title;
        r.author = info.record->author;
      }
      // The same bytes under another ending may be read as another format.
      auto byName = canvas::formatByExtension(typeName.empty() ? path : typeName);
      // ANSI and ASCII share the plain key, as does an unknown ending; another format's name is
      // appended to the settings.
      if (byName == canvas::ArtFormat::Ansi || byName == canvas::ArtFormat::Ascii) byName.reset();
      key = cacheKey(
          in, byName ? settingsKey_ + " " + std::string(canvas::formatName(*byName)) : settingsKey_,
          batch::kDefaultMaxMemberBytes);
    }
    if (auto picture = cache_.load(key, thumbnailSize_)) {
      r.picture = std::move(*picture);
      r.fromCache = true;
      ++cached_;
      return r;
    }
    Thumbnail t = renderThumbnail(path, settings_, &cancel_, typeName);
    // Counts failed and cancelled renderings too, since renderThumbnail() reports those in
    // t.error.
    ++rendered_;
    r.picture = std::move(t.picture);
    r.error = std::move(t.error);
    // A cancelled rendering carries an error, so no partial picture enters the cache.
    if (r.error.empty() && !r.picture.empty()) cache_.store(key, r.picture);
  } catch (const std::exception& e) {
    r.picture = Bitmap();
    r.error = e.what();
  }
  return r;
}

}  // namespace tapestra::gallery
