/*
 * Keeps a newest-first list of paths. The constructor, add() and remove() all pass paths through
 * normalized(), so comparing plain text is enough to find repeats.
 */
#include "app/recent_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tapestra::app {

namespace fs = std::filesystem;

// Tidies the text only and does not resolve symbolic links, so two links to one file stay two
// entries. If the path cannot be made absolute, it is tidied as given.
std::string RecentFiles::normalized(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec) absolute = fs::path(path);
  return absolute.lexically_normal().string();
}

bool RecentFiles::exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

RecentFiles::RecentFiles(const std::vector<std::string>& stored) {
  for (const std::string& entry : stored) {
    if (entries_.size() == kMaxEntries) break;
    const std::string path = normalized(entry);
    if (path.empty() || std::find(entries_.begin(), entries_.end(), path) != entries_.end())
      continue;
    entries_.push_back(path);
  }
}

void RecentFiles::add(const std::string& path) {
  const std::string entry = normalized(path);
  if (entry.empty()) return;
  // Removing the old copy first means the insertion adds at most one entry beyond the cap, and the
  // cut drops the oldest.
  remove(entry);
  entries_.insert(entries_.begin(), entry);
  if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
}

void RecentFiles::remove(const std::string& path) {
  const std::string entry = normalized(path);
  entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
}

}  // namespace tapestra::app
