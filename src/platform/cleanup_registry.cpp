#include "platform/cleanup_registry.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

namespace tapestra::cleanup {

namespace {

// A slot's path is written only while its state is Filling, and read by the handler only after
// it moved the state from Armed to Cleaning, so neither side ever sees a half-written name.
enum SlotState : int { kFree, kFilling, kArmed, kCleaning };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> kind{0};
  std::atomic<pid_t> owner{0};  // a forked child must not remove its parent's files
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// More at once than this still work; the extra ones are simply not removed by a signal.
constexpr int kSlots = 512;
// Zero from the start (no initializer runs at load). The paths sit apart from the states, so
// that looking for a slot touches only the pages of paths in use.
constinit Slot g_slots[kSlots];
constinit char g_paths[kSlots][PATH_MAX] = {};

constinit std::atomic<int> g_stopScopes{0};
constinit std::atomic<bool> g_stopRequested{false};

template <typename Act>
void forEachArmed(Act act) noexcept {
  const pid_t self = ::getpid();
  for (int i = 0; i < kSlots; ++i) {
    int expected = kArmed;
    if (!g_slots[i].state.compare_exchange_strong(expected, kCleaning)) continue;
    if (g_slots[i].owner.load() == self) act(Kind(g_slots[i].kind.load()), g_paths[i]);
    g_slots[i].state.store(kArmed);
  }
}

struct DirEntry64 {
  std::uint64_t ino;
  std::int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// What is directly in the folder, then the folder; only system calls (opendir would allocate).
void removeFolder(const char* path) noexcept {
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

extern "C" void onSignal(int sig) {
  const int savedErrno = errno;
  if (g_stopScopes.load() > 0 && !g_stopRequested.exchange(true)) {
    // The first of a run's signals: the writes cut short lose their temporaries, and the run
    // stops after the files in progress.
    removeTemporariesNow();
    errno = savedErrno;
    return;
  }
  removeAllNow();
  // The default action ends the process as the signal would have: raised now, it is delivered
  // as soon as the handler returns (the signal is blocked until then).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  errno = savedErrno;
}

}  // namespace

void installHandlers() {
  // Looked at on every call, not once: a program that put a signal back to its default action
  // after an earlier registration gets the cleanup for it again.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A program that ignores the signal or handles it itself keeps its own behaviour.
    if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
        old.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
  }
}

Entry::Entry(Kind kind, const std::string& path) {
  installHandlers();
  if (path.empty() || path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
    g_slots[i].kind.store(int(kind));
    g_slots[i].owner.store(::getpid());
    g_slots[i].state.store(kArmed);
    slot_ = i;
    return;
  }
}

Entry& Entry::operator=(Entry&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void Entry::release() noexcept {
  if (slot_ < 0) return;
  // A handler on another thread may be removing this path right now; wait until it is done.
  int expected = kArmed;
  while (!g_slots[slot_].state.compare_exchange_weak(expected, kFree)) {
    expected = kArmed;
    std::this_thread::yield();
  }
  slot_ = -1;
}

void removeTemporariesNow() noexcept {
  forEachArmed([](Kind kind, const char* path) {
    if (kind == Kind::Temporary) ::unlink(path);
  });
}

void removeAllNow() noexcept {
  // Files first: a folder goes once it is empty.
  forEachArmed([](Kind kind, const char* path) {
    if (kind != Kind::Folder) ::unlink(path);
  });
  forEachArmed([](Kind kind, const char* path) {
    if (kind == Kind::Folder) removeFolder(path);
  });
}

StopRequests::StopRequests() {
  installHandlers();
  if (g_stopScopes.fetch_add(1) == 0) g_stopRequested.store(false);
}

StopRequests::~StopRequests() {
  g_stopScopes.fetch_sub(1);
}

const std::atomic<bool>& StopRequests::requested() {
  return g_stopRequested;
}

}  // namespace tapestra::cleanup
