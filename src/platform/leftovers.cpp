/*
 * Clears away what earlier processes left behind and makes new private folders. Writers and sweeps
 * meet through flock on the folder itself: a writer takes it shared, a sweep exclusive and without
 * waiting. flock conflicts between two descriptors of one process too, so a folder has to be swept
 * before the same thread takes its FolderWriteLock there. Private folders need no lock, as the
 * process id in their name tells whether their maker still runs.
 */
#include "platform/leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace tapestra {

namespace fs = std::filesystem;

bool isTemporaryName(const std::string& name) {
  if (name.size() != 10 || name.compare(0, 4, ".tps") != 0) return false;
  for (std::size_t i = 4; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

FolderWriteLock::FolderWriteLock(const std::string& folder) {
  // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
  // the lock after this object is gone.
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  // Waits only while a sweep is looking at the folder.
  while (::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {
  }
}

FolderWriteLock::~FolderWriteLock() {
  if (fd_ >= 0) ::close(fd_);
}

FolderWriteLock& FolderWriteLock::operator=(FolderWriteLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

// The folders swept by this process; never destroyed, as a writer may still run at exit.
std::mutex g_sweptMutex;
std::set<std::string>& swept() {
  static auto* folders = new std::set<std::string>;
  return *folders;
}

void markSwept(const std::string& folder) {
  std::lock_guard lock(g_sweptMutex);
  swept().insert(folder);
}

}  // namespace

std::size_t removeLeftoverTemporaries(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t removed = 0;
  // Only where no writer (of this process or another) holds the folder: a temporary there may be
  // live.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Noted once the lock is won, whatever the deletions below achieve; a folder found busy stays
    // unmarked, so the next sweepOnce() tries again.
    markSwept(folder.string());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      // Separate from ec, which ends the loop: an entry that cannot be examined or removed is
      // passed over and the rest still get their turn.
      std::error_code e2;
      // is_regular_file() follows links, so a link to a file needs its own test to be left alone.
      if (!isTemporaryName(it->path().filename().string()) || !it->is_regular_file(e2) ||
          it->is_symlink(e2))
        continue;
      if (fs::remove(it->path(), e2)) ++removed;
    }
  }
  ::close(fd);
  return removed;
}

std::size_t removeLeftoverTemporaries(const std::vector<fs::path>& folders) {
  std::size_t removed = 0;
  for (const fs::path& folder : folders) removed += removeLeftoverTemporaries(folder);
  return removed;
}

void sweepOnce(const std::string& folder) {
  {
    // Released before the sweep, since markSwept() locks the same mutex and it is not recursive.
    std::lock_guard lock(g_sweptMutex);
    if (swept().count(folder)) return;
  }
  removeLeftoverTemporaries(fs::path(folder));
}

fs::path systemTemporaryFolder() {
  const char* env = std::getenv("TMPDIR");
  std::error_code ec;
  if (env && *env && fs::is_directory(env, ec)) return env;
  return "/tmp";
}

PrivateFolder::PrivateFolder(const std::string& prefix) {
  const fs::path temp = systemTemporaryFolder();
  const std::string start = prefix + "-";
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, start.size(), start) != 0) continue;
    // atol stops at the dash after the number, so "PREFIX-123-abcdef" gives 123; a longer prefix
    // such as "PREFIX-more-123-abcdef" gives 0 and is skipped.
    const pid_t pid = pid_t(std::atol(name.c_str() + start.size()));
    struct stat st;
    if (pid <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
      continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to ask
    std::error_code e2;
    fs::remove_all(it->path(), e2);
  }
  // Named here rather than by mkdtemp, so that it is listed before it exists and a signal at
  // any moment finds it.
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string stem = (temp / (start + std::to_string(::getpid()) + "-")).string();
  for (int attempt = 0;; ++attempt) {
    std::string path = stem;
    for (int i = 0; i < 6; ++i) path += kChars[random() % (sizeof kChars - 1)];
    entry_ = cleanup::Entry(cleanup::Kind::Folder, path);
    if (::mkdir(path.c_str(), 0700) == 0) {
      path_ = std::move(path);
      return;
    }
    const int err = errno;
    // Unlisted at once: with EEXIST the folder of that name is someone else's and must not be
    // removed as ours.
    entry_.release();
    if (err != EEXIST || attempt == 100) {
      error_ =
          "cannot make a private temporary folder in " + temp.string() + ": " + std::strerror(err);
      return;
    }
  }
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : path_(std::move(other.path_)),
      error_(std::move(other.error_)),
      entry_(std::move(other.entry_)) {
  // A moved-from string has no promised content; an empty path makes the other object's remove()
  // do nothing, so the folder has one owner.
  other.path_.clear();
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
    entry_ = std::move(other.entry_);
    other.path_.clear();
  }
  return *this;
}

void PrivateFolder::remove() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  // Unlisted only after the removal, so a signal in the midst of it still finds the folder.
  entry_.release();
  path_.clear();
}

}  // namespace tapestra
