#include "platform/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

namespace tapestra {

namespace {

// The temporaries being written, for the signal handler. A slot's path is written only while
// its state is Filling, and read by the handler only after it moved the state from Armed to
// Cleaning, so neither side ever sees a half-written name.
enum SlotState : int { kFree, kFilling, kArmed, kCleaning };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<pid_t> owner{0};  // a forked child must not remove its parent's files
  char path[PATH_MAX] = {};
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// More writes at once than this still work; the extra ones are simply not cleaned on a signal.
constexpr int kSlots = 128;
// Zero from the start (no initializer runs at load): only the slots in use are ever touched.
constinit Slot g_slots[kSlots];

int armSlot(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].owner.store(::getpid());
    g_slots[i].state.store(kArmed);
    return i;
  }
  return -1;
}

void releaseSlot(int i) {
  if (i < 0) return;
  // A handler on another thread may be removing this file right now; wait until it is done.
  int expected = kArmed;
  while (!g_slots[i].state.compare_exchange_weak(expected, kFree)) {
    expected = kArmed;
    std::this_thread::yield();
  }
}

extern "C" void removeAndResignal(int sig) {
  AtomicFile::removeTemporaryFiles();
  // SA_RESETHAND has put back the default action: the signal ends the process as it would have.
  ::raise(sig);
}

void installSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old {};
      // A program that ignores the signal or handles it itself keeps its own behaviour.
      if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
          old.sa_handler != SIG_DFL) {
        continue;
      }
      struct sigaction action {};
      action.sa_handler = removeAndResignal;
      sigemptyset(&action.sa_mask);
      sigaddset(&action.sa_mask, SIGINT);
      sigaddset(&action.sa_mask, SIGTERM);
      sigaddset(&action.sa_mask, SIGHUP);
      action.sa_flags = SA_RESTART | SA_RESETHAND;
      ::sigaction(sig, &action, nullptr);
    }
  });
}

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

void AtomicFile::removeTemporaryFiles() noexcept {
  const pid_t self = ::getpid();
  for (Slot& slot : g_slots) {
    int expected = kArmed;
    if (!slot.state.compare_exchange_strong(expected, kCleaning)) continue;
    if (slot.owner.load() == self) ::unlink(slot.path);
    slot.state.store(kArmed);
  }
}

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
  installSignalHandlers();
  const std::string folder = folderOf(final_);
  for (int attempt = 0;; ++attempt) {
    const std::string name = inFolder(folder, ".tps" + randomSuffix());
    if (name.size() >= PATH_MAX) fail(target_, ENAMETOOLONG);
    slot_ = armSlot(name);
    if (make(name)) {
      temp_ = name;
      return;
    }
    const int err = errno;
    releaseSlot(slot_);
    slot_ = -1;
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
    releaseSlot(slot_);
    slot_ = -1;
    throw;
  }
}

bool AtomicFile::openUnnamed() {
  // The link goes through /proc/self/fd (linking an open file by its descriptor alone needs a
  // privilege).
  static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
  if (!procFds) return false;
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
  releaseSlot(slot_);
  slot_ = -1;
  temp_.clear();
}

AtomicFile::~AtomicFile() {
  if (unnamed_ >= 0) ::close(unnamed_);
  if (committed_) return;
  stream_.reset();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    releaseSlot(slot_);
  }
}

void AtomicFile::commit() {
  stream_->close();
  if (unnamed_ >= 0) {
    linkUnnamed();
  } else if (!temp_.empty()) {
    if (::rename(temp_.c_str(), final_.c_str()) != 0) fail(target_, errno);
    releaseSlot(slot_);
    slot_ = -1;
  }
  committed_ = true;
}

}  // namespace tapestra
