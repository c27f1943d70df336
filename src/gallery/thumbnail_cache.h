#pragma once
// Thumbnails kept between runs: PNG files named by a key made of the art's bytes and of what
// the picture depends on besides (the font, the cell size, the thumbnail's box, whether the
// bytes after the end-of-file marker are drawn). A file that changes gets a new key; a cache
// file that is not a readable picture of the expected box is ignored and written again.
//
// The folder is $XDG_CACHE_HOME/tapestra/thumbnails (else ~/.cache/tapestra/thumbnails). It is
// kept under a size limit: trim() removes the files used longest ago (a hit renews a file's
// time) until the rest take at most three quarters of the limit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "platform/stream.h"

namespace tapestra::gallery {

inline constexpr std::int64_t kDefaultCacheLimitBytes = 200LL << 20;

// The cache folder from the environment, empty when neither XDG_CACHE_HOME nor HOME is set.
std::string defaultCacheFolder();

// 32 hexadecimal digits (a 128-bit hash) of the bytes and the settings text.
std::string cacheKey(const std::vector<std::uint8_t>& bytes, const std::string& settings);
// The same key for the bytes of `in` from its position to its end, read in small pieces (the
// position is left at the end); raises StreamError for more than `limit` bytes.
std::string cacheKey(Stream& in, const std::string& settings, std::int64_t limit);

class ThumbnailCache {
 public:
  // An empty folder gives a cache that keeps nothing.
  explicit ThumbnailCache(std::string folder, std::int64_t limitBytes = kDefaultCacheLimitBytes)
      : folder_(std::move(folder)), limit_(limitBytes) {}

  const std::string& folder() const { return folder_; }
  std::string pathOf(const std::string& key) const;
  // The picture stored under `key` when it is readable and of the `expected` size; nothing
  // otherwise.
  std::optional<Bitmap> load(const std::string& key, Size expected) const;
  // Stores the picture (atomically: a reader never sees half a file); failures are ignored,
  // since a cache that cannot be written only makes the next opening slower.
  void store(const std::string& key, const Bitmap& picture) const;
  // Keeps the folder under the limit; returns the number of files removed.
  int trim() const;

 private:
  std::string folder_;
  std::int64_t limit_;
};

}  // namespace tapestra::gallery
