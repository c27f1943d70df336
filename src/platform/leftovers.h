#pragma once
// What a killed run leaves behind, and how the next one that writes there removes it:
// - the hidden temporaries of atomic writes (".tps" and six letters or digits) in a folder of
//   outputs. A writer holds a shared lock on the folder (FolderWriteLock) while its temporary
//   exists, and a sweep takes the folder only when no writer holds it, so a temporary that a
//   live process is writing is never removed. Every atomic write sweeps its folder first, once
//   per folder and process (so every command that writes there does, at its start); a command
//   writing many folders sweeps them all at its start.
// - private folders "PREFIX-PID-XXXXXX" in the system's temporary folder whose process is gone,
//   removed when the next private folder of that prefix is made.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cleanup_registry.h"

namespace tapestra {

// Whether `name` is one of the atomic writes' temporary names.
bool isTemporaryName(const std::string& name);

// A shared lock on a folder, held while a temporary of ours is in it. Best effort: a folder that
// cannot be locked is written anyway (and is then never swept either).
class FolderWriteLock {
 public:
  FolderWriteLock() = default;
  explicit FolderWriteLock(const std::string& folder);
  ~FolderWriteLock();
  FolderWriteLock(FolderWriteLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderWriteLock& operator=(FolderWriteLock&& other) noexcept;
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;

 private:
  int fd_ = -1;
};

// Removes the temporaries in `folder` (not its subfolders) unless a writer holds the folder now;
// returns how many. Once done, the folder counts as swept for sweepOnce().
std::size_t removeLeftoverTemporaries(const std::filesystem::path& folder);
std::size_t removeLeftoverTemporaries(const std::vector<std::filesystem::path>& folders);
// The same, until it was done once in this process.
void sweepOnce(const std::string& folder);

// The system's temporary folder: $TMPDIR when it names a folder, else /tmp.
std::filesystem::path systemTemporaryFolder();

// A private folder (0700) "PREFIX-PID-XXXXXX" in the system's temporary folder, made after
// removing those of the same prefix that processes of this user no longer running left there,
// listed for the signals (cleanup_registry.h), and removed with what is in it by remove() or
// the destructor.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  // Empty (see error()) when it cannot be made.
  explicit PrivateFolder(const std::string& prefix);
  ~PrivateFolder() { remove(); }
  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&& other) noexcept;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool empty() const { return path_.empty(); }
  const std::string& path() const { return path_; }
  // "cannot make a private temporary folder in ...: why" when it could not be made.
  const std::string& error() const { return error_; }
  void remove();

 private:
  std::string path_, error_;
  cleanup::Entry entry_;
};

}  // namespace tapestra
