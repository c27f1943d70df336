#include "gallery/private_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "batch/leftovers.h"
#include "batch/member_names.h"
#include "batch/pack_reader.h"
#include "platform/atomic_file.h"

namespace tapestra::gallery {

namespace fs = std::filesystem;

namespace {

// The private folders of the process, for SIGINT, SIGTERM and SIGHUP: a handler may only call
// async-signal-safe functions, so the paths sit in a fixed table and the folders are emptied
// with plain system calls.
constexpr std::size_t kMaxFolders = 64;
constexpr std::size_t kMaxPath = 1024;
struct FolderSlot {
  std::atomic<bool> used{false};
  char path[kMaxPath] = {};
};
std::array<FolderSlot, kMaxFolders> g_folders;
std::mutex g_slotsMutex;
struct sigaction g_previous[3];

struct DirEntry64 {
  std::uint64_t ino;
  std::int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

void removeFolderNow(const char* path) noexcept {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const DirEntry64*>(buffer + at);
        const bool dots =
            e->name[0] == '.' && (e->name[1] == 0 || (e->name[1] == '.' && e->name[2] == 0));
        if (!dots) ::unlinkat(fd, e->name, 0);
        at += e->reclen;
      }
    }
    ::close(fd);
  }
  ::rmdir(path);
}

extern "C" void removeFoldersAndResignal(int sig) {
  for (FolderSlot& slot : g_folders)
    if (slot.used.load()) removeFolderNow(slot.path);
  AtomicFile::removeTemporaryFiles();
  // The handler that was there before (the atomic writes' own, say) ends the process as it
  // would have; else the default action, put back by SA_RESETHAND, does.
  const struct sigaction& before = g_previous[sig == SIGINT ? 0 : sig == SIGTERM ? 1 : 2];
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL &&
      before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
  ::raise(sig);
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i) {
      struct sigaction old {};
      // A program that ignores the signal, or handles it with more than a plain handler, keeps
      // its own behaviour.
      if (::sigaction(signals[i], nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
          old.sa_handler == SIG_IGN) {
        continue;
      }
      g_previous[i] = old;
      struct sigaction action {};
      action.sa_handler = removeFoldersAndResignal;
      sigemptyset(&action.sa_mask);
      sigaddset(&action.sa_mask, SIGINT);
      sigaddset(&action.sa_mask, SIGTERM);
      sigaddset(&action.sa_mask, SIGHUP);
      action.sa_flags = SA_RESTART | SA_RESETHAND;
      ::sigaction(signals[i], &action, nullptr);
    }
  });
}

void registerFolder(const std::string& path) {
  installHandlers();
  if (path.size() >= kMaxPath) return;
  std::lock_guard lock(g_slotsMutex);
  for (FolderSlot& slot : g_folders) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return;
  }
}

void unregisterFolder(const std::string& path) {
  std::lock_guard lock(g_slotsMutex);
  for (FolderSlot& slot : g_folders)
    if (slot.used.load() && path == slot.path) slot.used.store(false);
}

}  // namespace

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  unregisterFolder(path_);
  std::error_code ec;
  fs::remove_all(path_, ec);
}

const std::string& PrivateFolder::path() {
  if (!path_.empty()) return path_;
  // Named after the process, so that a later one removes it when this one was killed.
  std::string why;
  path_ = batch::makePrivateFolder("tapestra-gallery", why);
  if (path_.empty()) throw std::runtime_error("C" + why.substr(1));
  registerFolder(path_);
  return path_;
}

std::string PrivateFolder::copyMember(const Item& item, const std::string& fileName,
                                      std::int64_t maxBytes) {
  if (!item.isMember()) throw std::runtime_error(item.name + ": not a pack member");
  const std::string target = path() + "/" + fileName;
  ::unlink(target.c_str());
  // Made here with its mode and no other way in: the copy below only truncates and writes it.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("Cannot create " + target + ": " + std::strerror(errno));
  ::close(fd);
  try {
    batch::extractMember(item.source, item.memberIndex, item.member, target, maxBytes);
  } catch (...) {
    ::unlink(target.c_str());
    throw;
  }
  return target;
}

std::string ChosenMember::copy(const Item& item) {
  remove();
  std::string name = fs::path(batch::safeMemberPath(item.member).path).filename().string();
  if (name.empty() || name == "." || name == "..") name = "member.ans";
  current_ = folder_.copyMember(item, name);
  return current_;
}

void ChosenMember::remove() {
  if (current_.empty()) return;
  ::unlink(current_.c_str());
  current_.clear();
}

}  // namespace tapestra::gallery
