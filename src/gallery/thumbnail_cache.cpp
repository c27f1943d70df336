/*
 * Keeps finished thumbnails as PNG files, so an unchanged picture need not be rendered again. A
 * caller first turns the art and its settings into a key, asks load() for it, and on a miss
 * renders and hands the result to store(); trim() runs separately to bound the disk space.
 * Reading, writing and deleting failures become a miss, a skipped write or a file left in place,
 * while cacheKey() does throw. The cache methods only read the folder and the limit, so they share
 * no changing state in memory; what they share is the folder itself.
 */
#include "gallery/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/png_file.h"
#include "platform/stream.h"

namespace tapestra::gallery {

namespace fs = std::filesystem;

namespace {

// Guards trim(), which deletes files: anything else lying in the folder must not match. The length
// is 32 digits plus the 4 characters of ".png", and capitals are refused because keyOf() prints
// lower case. A change to the key's format has to be made here too.
bool isKeyName(const fs::path& p) {
  const std::string n = p.filename().string();
  if (n.size() != 36 || p.extension() != ".png") return false;
  return std::all_of(n.begin(), n.begin() + 32,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string defaultCacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // The base directory rules ignore a relative path.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tapestra/thumbnails";
  const char* home = std::getenv("HOME");
  // An empty HOME would otherwise give "/.cache/tapestra/thumbnails" at the root of the file
  // system.
  if (home && *home) return std::string(home) + "/.cache/tapestra/thumbnails";
  return {};
}

namespace {

// The hash of the byte count, the settings and the bytes; `feed` hands the bytes to `update`.
template <typename Feed>
std::string keyOf(std::uint64_t count, const std::string& settings, Feed&& feed) {
  XXH3_state_t* state = XXH3_createState();
  if (!state) throw std::bad_alloc();
  // Frees the state when `feed` throws too, as the stream overload does when the art is over its
  // limit.
  struct Free {
    XXH3_state_t* s;
    ~Free() { XXH3_freeState(s); }
  } owner{state};
  XXH3_128bits_reset(state);
  // The lengths go in first so that the border between settings and bytes counts. Without them,
  // settings "ab" with byte "c" would hash the same input as settings "a" with bytes "bc".
  const std::uint64_t sizes[2] = {count, settings.size()};
  XXH3_128bits_update(state, sizes, sizeof sizes);
  XXH3_128bits_update(state, settings.data(), settings.size());
  feed([state](const void* data, std::size_t n) { XXH3_128bits_update(state, data, n); });
  const XXH128_hash_t h = XXH3_128bits_digest(state);
  // Room for 32 digits and the closing zero. The padding to 16 digits per half keeps leading
  // zeros, so the length is the one isKeyName() expects.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", (unsigned long long)h.high64,
                (unsigned long long)h.low64);
  return text;
}

}  // namespace

std::string cacheKey(const std::vector<std::uint8_t>& bytes, const std::string& settings) {
  return keyOf(bytes.size(), settings, [&](auto update) { update(bytes.data(), bytes.size()); });
}

std::string cacheKey(Stream& in, const std::string& settings, std::int64_t limit) {
  const std::int64_t count = in.size() - in.position();
  // Refuses by the reported size before anything is read; the running total below catches a stream
  // that delivers more than it reported.
  if (count > limit)
    throw StreamError("larger than " + std::to_string(limit) + " bytes, not shown");
  // A position past the end makes the count negative, which would turn into a huge number when
  // cast to unsigned.
  return keyOf(std::uint64_t(std::max<std::int64_t>(count, 0)), settings, [&](auto update) {
    std::vector<std::uint8_t> chunk(1 << 16);
    std::int64_t total = 0;
    for (;;) {
      const std::size_t n = in.read(chunk.data(), chunk.size());
      if (n == 0) break;
      total += std::int64_t(n);
      if (total > limit)
        throw StreamError("larger than " + std::to_string(limit) + " bytes, not shown");
      update(chunk.data(), n);
    }
  });
}

std::string ThumbnailCache::pathOf(const std::string& key) const {
  return folder_ + "/" + key + ".png";
}

std::optional<Bitmap> ThumbnailCache::load(const std::string& key, Size expected) const {
  if (folder_.empty()) return std::nullopt;
  const std::string path = pathOf(key);
  try {
    FileStream in(path, FileStream::Mode::Read);
    // Checked before decoding: a file over 4194304 bytes counts as a miss.
    if (in.size() > (1 << 22)) return std::nullopt;
    Bitmap picture = readPng(in, (long long)expected.width * expected.height);
    if (picture.size() != expected) return std::nullopt;
    // Renews the file's time, so trim() removes what was used longest ago.
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    return picture;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void ThumbnailCache::store(const std::string& key, const Bitmap& picture) const {
  if (folder_.empty() || picture.empty()) return;
  try {
    std::error_code ec;
    // An error here is left in `ec` and not looked at; without the folder no picture can be
    // written and the next load() misses.
    fs::create_directories(folder_, ec);
    writePngFile(picture, pathOf(key));
  } catch (const std::exception&) {
  }
}

int ThumbnailCache::trim() const {
  if (folder_.empty()) return 0;
  struct Entry {
    fs::file_time_type time;
    std::uintmax_t size;
    fs::path path;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  // A folder that cannot be opened sets `ec`, so the loop is skipped, the total stays 0 and
  // nothing is removed.
  for (fs::directory_iterator it(folder_, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code e2;
    if (!isKeyName(it->path()) || !it->is_regular_file(e2)) continue;
    const auto size = it->file_size(e2);
    const auto time = it->last_write_time(e2);
    if (e2) continue;
    entries.push_back({time, size, it->path()});
    total += size;
  }
  if (total <= std::uintmax_t(limit_)) return 0;
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.time < b.time; });
  int removed = 0;
  // Going below the limit leaves room for new pictures before the next removal: a limit of 200 MiB
  // is trimmed to 150 MiB. Dividing first keeps the product from overflowing.
  const std::uintmax_t goal = std::uintmax_t(limit_) / 4 * 3;
  for (const Entry& e : entries) {
    if (total <= goal) break;
    std::error_code e2;
    // A file that could not be removed lowers neither the total nor raises the count, so the loop
    // goes on to the next oldest.
    if (fs::remove(e.path, e2)) {
      total -= e.size;
      ++removed;
    }
  }
  return removed;
}

}  // namespace tapestra::gallery
