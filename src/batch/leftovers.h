#pragma once
// What a killed batch leaves behind, and what a later one removes: the hidden temporaries of
// outputs it was replacing (".tps" and six letters or digits) in its output folders, and its
// private folder of member copies in the system's temporary folder.

#include <filesystem>
#include <string>
#include <vector>

namespace tapestra::batch {

// Holds a lock on an output folder for as long as it lives: shared among batches writing there
// at the same time; `alone()` when no other batch held it at the start, so that whatever
// temporaries are in the folder are leftovers.
class OutputFolderLock {
 public:
  explicit OutputFolderLock(const std::filesystem::path& dir);
  ~OutputFolderLock();
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;
  bool alone() const { return alone_; }

 private:
  int fd_ = -1;
  bool alone_ = false;
};

// Removes the hidden temporaries of atomic writes in each of `folders` (not their subfolders);
// returns how many.
std::size_t removeLeftoverTemporaries(const std::vector<std::filesystem::path>& folders);

// The system's temporary folder: $TMPDIR when it names a folder, else /tmp.
std::filesystem::path systemTemporaryFolder();

// Makes a private folder (0700) "PREFIX-PID-XXXXXX" in the system's temporary folder, after
// removing those of the same prefix that processes of this user no longer running left there.
// Empty, with `error` set ("cannot make a private temporary folder in ...: why"), when it cannot.
std::string makePrivateFolder(const std::string& prefix, std::string& error);

}  // namespace tapestra::batch
