#include "platform/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/leftovers.h"

namespace tapestra {

namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string inFolder(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string randomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string s(6, ' ');
  for (char& c : s) c = kChars[random() % (sizeof kChars - 1)];
  return s;
}

}  // namespace

namespace {

[[noreturn]] void fail(const std::string& target, int err) {
  throw StreamError("Cannot write file \"" + target + "\": " + std::strerror(err));
}

// The file a chain of symbolic links finally names, whether it exists or not.
std::string followLinks(const std::string& target) {
  std::string path = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) fail(target, errno);
    if (n == 0 || n >= PATH_MAX) fail(target, n == 0 ? ENOENT : ENAMETOOLONG);
    link.resize(std::size_t(n));
    path = link.front() == '/' ? link : inFolder(folderOf(path), link);
  }
  fail(target, ELOOP);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target, Temporary temporary, Links links)
    : target_(target), final_(links == Links::Follow ? followLinks(target) : target) {
  struct stat st;
  if (links == Links::Replace) {
    if (::lstat(final_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // A new file in place of the link (the commit's rename replaces the link itself).
      if (temporary == Temporary::Unnamed && openUnnamed()) return;
      openTemporary(nullptr);
      return;
    }
    if (::lstat(final_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      throw StreamError("Cannot write file \"" + target_ + "\": it is " +
                        (S_ISFIFO(st.st_mode) ? "a FIFO" : "not a regular file") +
                        ", not replaced");
    }
  }
  if (::stat(final_.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(target_, errno);
    if (temporary == Temporary::Unnamed && openUnnamed()) return;
    openTemporary(nullptr);
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    throw StreamError("Cannot write file \"" + target_ + "\": it is a folder");
  }
  if (!S_ISREG(st.st_mode) && openDirect()) return;
  openTemporary(&st);
}

bool AtomicFile::openDirect() {
  const int fd = ::open(final_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(target_, errno);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // It became a regular file meanwhile: replace it safely after all.
    ::close(fd);
    return false;
  }
  stream_ = std::make_unique<FileStream>(fd, target_);
  return true;
}

void AtomicFile::claimTemporaryName(const std::function<bool(const std::string&)>& make) {
  const std::string folder = folderOf(final_);
  // What a killed run left here goes before the first temporary of this process in the folder.
  sweepOnce(folder);
  // Taken before the temporary exists: a sweep of the folder then leaves it alone.
  folderLock_ = FolderWriteLock(folder);
  for (int attempt = 0;; ++attempt) {
    const std::string name = inFolder(folder, ".tps" + randomSuffix());
    if (name.size() >= PATH_MAX) fail(target_, ENAMETOOLONG);
    listed_ = cleanup::Entry(cleanup::Kind::Temporary, name);
    if (make(name)) {
      temp_ = name;
      return;
    }
    const int err = errno;
    listed_.release();
    if (err != EEXIST || attempt == 100) fail(target_, err);
  }
}

void AtomicFile::openTemporary(const struct stat* existing) {
  // A private file while it is only a copy of an existing one; else the usual 0666 & ~umask.
  const mode_t createMode = existing ? 0600 : 0666;
  int fd = -1;
  claimTemporaryName([&](const std::string& name) {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    return fd >= 0;
  });
  if (existing) {
    // Keep the owner where the system lets us (root can), then the permission bits; both are
    // best effort, the picture is worth more than its metadata.
    struct stat mine;
    if (::fstat(fd, &mine) == 0 &&
        (mine.st_uid != existing->st_uid || mine.st_gid != existing->st_gid) &&
        ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      // Not allowed: the file becomes ours.
    }
    ::fchmod(fd, existing->st_mode & 07777);
  }
  try {
    stream_ = std::make_unique<FileStream>(fd, target_);
  } catch (...) {
    ::unlink(temp_.c_str());
    listed_.release();
    throw;
  }
}

bool AtomicFile::openUnnamed() {
  // The link goes through /proc/self/fd (linking an open file by its descriptor alone needs a
  // privilege).
  static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
  if (!procFds) return false;
  sweepOnce(folderOf(final_));
  const int fd = ::open(folderOf(final_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;  // no unnamed files here, or an error the named temporary reports
  unnamed_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (unnamed_ < 0) {
    ::close(fd);
    return false;
  }
  try {
    stream_ = std::make_unique<FileStream>(fd, target_);
  } catch (...) {
    ::close(unnamed_);
    unnamed_ = -1;
    throw;
  }
  return true;
}

void AtomicFile::linkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(unnamed_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, final_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  if (errno != EEXIST) fail(target_, errno);
  // The target appeared meanwhile: replace it, as a named temporary would have.
  claimTemporaryName([&](const std::string& name) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
  if (::rename(temp_.c_str(), final_.c_str()) != 0) fail(target_, errno);
  listed_.release();
  folderLock_ = FolderWriteLock();
  temp_.clear();
}

AtomicFile::~AtomicFile() {
  if (unnamed_ >= 0) ::close(unnamed_);
  if (committed_) return;
  stream_.reset();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    listed_.release();
  }
}

void AtomicFile::commit() {
  stream_->close();
  if (unnamed_ >= 0) {
    linkUnnamed();
  } else if (!temp_.empty()) {
    if (::rename(temp_.c_str(), final_.c_str()) != 0) fail(target_, errno);
    listed_.release();
    folderLock_ = FolderWriteLock();
  }
  committed_ = true;
}

}  // namespace tapestra
