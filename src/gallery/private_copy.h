#pragma once
// Pack members as files of their own, for the players that read files: copied into a folder
// only this user may enter (mode 0700, made by mkdtemp under $TMPDIR or /tmp), each copy
// created anew with mode 0600. The folder and what is in it are removed with the object, and
// when SIGINT, SIGTERM or SIGHUP ends the program (platform/cleanup_registry.h).

#include <cstdint>
#include <string>

#include "batch/inputs.h"
#include "gallery/gallery_items.h"
#include "platform/leftovers.h"

namespace tapestra::gallery {

class PrivateFolder {
 public:
  PrivateFolder() = default;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // The folder, made at the first call; raises std::runtime_error when it cannot be made.
  const std::string& path();
  // Copies the member into the folder as `fileName` (no folder part), replacing an earlier
  // copy of that name, at most `maxBytes` bytes. Returns the copy's path; raises
  // std::runtime_error (batch::PackError for the pack's faults) with a plain reason.
  std::string copyMember(const Item& item, const std::string& fileName,
                         std::int64_t maxBytes = batch::kDefaultMaxMemberBytes);

 private:
  tapestra::PrivateFolder folder_;  // made at the first need
};

// The member the user chose last: one copy at a time, under the member's own file name (so
// the window's caption shows it); choosing the next removes the one before.
class ChosenMember {
 public:
  std::string copy(const Item& item);
  // Whether `path` is the copy made last (so the gallery shows its pack again, not the folder).
  bool holds(const std::string& path) const { return !current_.empty() && path == current_; }
  void remove();
  ~ChosenMember() { remove(); }

 private:
  PrivateFolder folder_;
  std::string current_;
};

}  // namespace tapestra::gallery
