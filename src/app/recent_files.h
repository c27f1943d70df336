#pragma once
// The files chosen last, newest first: each once, at most ten, kept as absolute paths. Free of
// Qt, so that the rules are tested without a window; the window stores the list in its settings.

#include <cstddef>
#include <string>
#include <vector>

namespace tapestra::app {

class RecentFiles {
 public:
  static constexpr std::size_t kMaxEntries = 10;

  RecentFiles() = default;
  // A stored list: empty entries and repeats are dropped, the rest kept in order up to the cap.
  explicit RecentFiles(const std::vector<std::string>& stored);

  // `path` moves to the front (made absolute and tidied first, so one file appears once).
  void add(const std::string& path);
  void remove(const std::string& path);
  const std::vector<std::string>& entries() const { return entries_; }

  // Whether an entry still names a regular file (a missing one is dropped when chosen).
  static bool exists(const std::string& path);
  static std::string normalized(const std::string& path);

 private:
  std::vector<std::string> entries_;
};

}  // namespace tapestra::app
