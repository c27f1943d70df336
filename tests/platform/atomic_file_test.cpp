// Writing outputs safely: every kind of target a user may name, the kept permissions, messages
// that name the target, and no temporary file left behind by a failure or a signal.

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace tapestra {
namespace {

namespace fs = std::filesystem;

// Writes files through AtomicFile in a scratch folder rebuilt for each test, then checks the
// bytes, mode and type of the target and the list of names left in the folder. Most tests go
// through write(), which opens, fills and commits in one call; others hold an AtomicFile open to
// look at the folder between the write and the commit. errorOf() turns a StreamError into text, so
// a failure can be compared with the full message naming the target. Some tests change the umask,
// the file size limit or signal actions of the whole process, so they rely on running one after
// another within it.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("tapestra-atomic-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that was killed may have left a folder of this name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Every name in the folder, so a left-over temporary shows up in the failure message.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string readAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  // An exception from opening, writing or committing passes through to the caller, and the
  // AtomicFile is destroyed on the way, so names() called afterwards shows what a failure leaves.
  static void write(const std::string& target, const std::string& text,
                    AtomicFile::Temporary temporary = AtomicFile::Temporary::Named) {
    AtomicFile file(target, temporary);
    file.stream().write(text.data(), text.size());
    file.commit();
  }
  static mode_t modeOf(const std::string& p) {
    // stat follows links, so for a link this is the mode of the file it leads to; 0 stands for a
    // file that cannot be examined.
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  static std::string errorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const StreamError& e) {
      return e.what();
    }
    // This text matches no expected message, so a write that wrongly succeeds fails the
    // comparison.
    return "(no error)";
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesOrCreatesTheFileTheTargetFinallyNames) {
  // With a fixed umask a new file gets 0666 & ~022 = 0644 whatever the caller's setting. The 0664
  // case below has a bit this mask would remove, so it passes only if the mode comes from the old
  // file.
  const mode_t oldMask = ::umask(022);
  struct Case {
    const char* what;
    std::function<std::string()> setUp;  // returns the target to write
    std::string written;                 // the file that must then hold the new bytes
    mode_t mode;
    std::vector<std::string> names;  // the folder afterwards
  };
  // 255 bytes is the usual limit for one name, so a temporary named by adding to the target's name
  // would not fit.
  const std::string longName(255, 'n');
  const std::vector<Case> cases = {
      {"new file", [&] { return path("new.bmp"); }, "new.bmp", 0644, {"new.bmp"}},
      {"existing file",
       [&] {
         put(path("old.bmp"), "old contents, longer than the new ones");
         ::chmod(path("old.bmp").c_str(), 0664);
         return path("old.bmp");
       },
       "old.bmp",
       0664,
       {"old.bmp"}},
      {"private file stays private",
       [&] {
         put(path("secret.pdf"), "old");
         ::chmod(path("secret.pdf").c_str(), 0600);
         return path("secret.pdf");
       },
       "secret.pdf",
       0600,
       {"secret.pdf"}},
      {"link to a file",
       [&] {
         put(path("real.gif"), "old");
         ::chmod(path("real.gif").c_str(), 0640);
         // The link text is relative and is resolved against the folder of the link, not the
         // working directory of the test.
         fs::create_symlink("real.gif", path("link.gif"));
         return path("link.gif");
       },
       "real.gif",
       0640,
       {"link.gif", "real.gif"}},
      {"dangling link",
       [&] {
         // The link leads to a name that does not exist yet: the write must create later.gif and
         // not put a file in place of the link.
         fs::create_symlink("later.gif", path("dangling.gif"));
         return path("dangling.gif");
       },
       "later.gif",
       0644,
       {"dangling.gif", "later.gif"}},
      {"chain of links into another folder",
       [&] {
         fs::create_directories(dir_ / "sub");
         put(path("sub/end.gif"), "old");
         fs::create_symlink("sub/end.gif", path("second"));
         // This link is absolute while the one it leads to is relative, so the chain needs both
         // kinds resolved.
         fs::create_symlink(dir_ / "second", path("first"));
         return path("first");
       },
       "sub/end.gif",
       0644,
       {"first", "second", "sub"}},
      {"longest legal name", [&] { return path(longName); }, longName, 0644, {longName}},
  };
  for (const auto temporary : {AtomicFile::Temporary::Named, AtomicFile::Temporary::Unnamed}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) +
                   (temporary == AtomicFile::Temporary::Named ? "" : ", unnamed temporary"));
      // Each case starts from an empty folder, because names() is compared with the complete list.
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      const std::string target = c.setUp();
      ASSERT_NO_THROW(write(target, "new", temporary));
      EXPECT_EQ(readAll(path(c.written)), "new");
      EXPECT_EQ(modeOf(path(c.written)), c.mode);
      EXPECT_EQ(names(), c.names);
      // Links stay links.
      if (target != path(c.written)) {
        EXPECT_TRUE(fs::is_symlink(target));
      }
    }
  }
  ::umask(oldMask);
}

TEST_F(AtomicFileTest, RootKeepsTheOwnerOfAReplacedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to someone else";
  const std::string target = path("theirs.bmp");
  put(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  // A file newly created by root would belong to user 0, so the ids checked below show that the
  // old owner was carried over.
  write(target, "new");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(readAll(target), "new");
}

// The null and the full device of the system, or, for root, copies of them in the test's folder:
// a fault that replaced the target would otherwise replace the system's own devices.
std::string device(const fs::path& dir, const char* name, dev_t number) {
  const std::string system = std::string("/dev/") + name;
  if (::geteuid() != 0) return fs::exists(system) ? system : "";
  const std::string copy = (dir / name).string();
  if (::mknod(copy.c_str(), S_IFCHR | 0666, number) != 0) return "";
  // A folder on a file system mounted without devices cannot open it.
  const int fd = ::open(copy.c_str(), O_WRONLY);
  if (fd < 0) {
    // The unusable copy must go, or the listing at the end of the device test would contain it.
    fs::remove(copy);
    return "";
  }
  ::close(fd);
  return copy;
}

TEST_F(AtomicFileTest, WritesDevicesAndFifosDirectly) {
  if (const std::string null = device(dir_, "null", ::makedev(1, 3)); !null.empty()) {
    EXPECT_NO_THROW(write(null, "nothing"));
    // Still a character device, so the bytes went into it and no regular file was renamed over it.
    EXPECT_TRUE(fs::is_character_file(null));
  }
  if (const std::string full = device(dir_, "full", ::makedev(1, 7)); !full.empty()) {
    // The error shows when the buffer is written out, and names the device.
    const std::string message = errorOf([&] { write(full, "never stored"); });
    EXPECT_EQ(message, "Cannot write file \"" + full + "\": " + std::strerror(ENOSPC));
    EXPECT_TRUE(fs::is_character_file(full));
  }
  // Takes away root's copies so that the final listing holds just the pipe; where there are none,
  // remove returns false without throwing.
  fs::remove(dir_ / "null");
  fs::remove(dir_ / "full");
  // The reader is open first (without waiting for a writer), so opening for writing cannot wait.
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The 16 bytes fit in the pipe's buffer, so this thread can write them all before it reads.
  write(fifo, "through the pipe");
  char buf[64] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 16);
  EXPECT_STREQ(buf, "through the pipe");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names(), std::vector<std::string>{"pipe"});
}

TEST_F(AtomicFileTest, RefusedTargetsAreNamedAndLeaveNothingBehind) {
  fs::create_directories(dir_ / "folder");
  // The two links lead to each other, so following them never reaches a file and ends in ELOOP.
  fs::create_symlink("loop-b", path("loop-a"));
  fs::create_symlink("loop-a", path("loop-b"));
  struct Case {
    std::string target;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {path("folder"), "it is a folder"},
      {path("missing/out.bmp"), std::strerror(ENOENT)},
      {path("loop-a"), std::strerror(ELOOP)},
      {path(std::string(256, 'n')), std::strerror(ENAMETOOLONG)},
  };
  for (const Case& c : cases) {
    const std::string message = errorOf([&] { write(c.target, "new"); });
    // The message has to give the target as the caller wrote it, not a resolved path or the name
    // of a temporary.
    EXPECT_EQ(message, "Cannot write file \"" + c.target + "\": " + c.reason);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"folder", "loop-a", "loop-b"}));
}

TEST_F(AtomicFileTest, AFailedWriteNamesTheTargetAndKeepsTheOldFile) {
  const std::string target = path("page.gif");
  put(target, "old");
  // A file size limit makes writing the temporary file fail like a full disk would.
  struct rlimit oldLimit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
  struct rlimit small = oldLimit;
  // Just the soft limit is lowered; the hard limit stays, so an unprivileged process can raise it
  // again afterwards.
  small.rlim_cur = 1000;
  // By default SIGXFSZ kills the process. Ignored, it lets the write past 1000 bytes fail with
  // EFBIG, so it has to be set before the limit.
  const auto oldAction = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = errorOf([&] { write(target, std::string(100000, 'x')); });
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  ::signal(SIGXFSZ, oldAction);
  EXPECT_EQ(message, "Cannot write file \"" + target + "\": " + std::strerror(EFBIG));
  EXPECT_EQ(readAll(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"page.gif"});
}

TEST_F(AtomicFileTest, RemovingTheTemporariesFailsTheWritesInProgress) {
  const std::string target = path("page.gif");
  put(target, "old");
  AtomicFile file(target);
  file.stream().write("new", 3);
  // The old page.gif and the temporary beside it.
  ASSERT_EQ(names().size(), 2u);
  cleanup::removeTemporariesNow();
  EXPECT_EQ(names(), std::vector<std::string>{"page.gif"});
  // The temporary is gone, so the commit has nothing to put in place: it must report ENOENT and
  // leave the old file alone.
  const std::string message = errorOf([&] { file.commit(); });
  EXPECT_EQ(message, "Cannot write file \"" + target + "\": " + std::strerror(ENOENT));
  EXPECT_EQ(readAll(target), "old");
}

TEST_F(AtomicFileTest, ASignalDuringAWriteRemovesTheTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    // The child sends one byte once its temporary exists and has been written to, so the parent
    // does not signal too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // A test run from a script may have inherited an ignored SIGINT.
      struct sigaction old {};
      // An ignored signal stays ignored across fork and exec, and the child would then wait in
      // pause forever.
      if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
        ::signal(sig, SIG_DFL);
      }
      try {
        AtomicFile file(path("big.bmp"));
        const std::string chunk(1 << 20, 'x');
        file.stream().write(chunk.data(), chunk.size());
        // _exit ends the child without running the test program's exit handlers; the codes 3 and 2
        // tell a failed pipe write from an exception.
        if (::write(ready[1], "1", 1) != 1) ::_exit(3);
        // Keeps the AtomicFile alive, so its destructor cannot be what removes the temporary.
        for (;;) ::pause();
      } catch (...) {
        ::_exit(2);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    // If the child dies first, its end of the pipe closes and read returns 0 instead of blocking;
    // that needs the parent's own write end closed beforehand.
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    std::vector<std::string> during = names();
    ::kill(child, sig);
    int status = 0;
    // Waits before started is checked, so a child that failed early is reaped too and its status
    // can go into the message.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the child could not start its write, status " << status;
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].size(), 10u) << during[0];  // a short name: ".tps" and six characters
    // The child has to die of the signal itself, so that its parent process sees an interrupted
    // program and not a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(names(), std::vector<std::string>{});
  }
}

// A new file through an unnamed temporary: nothing shows in the folder before the commit, a
// file that appeared under the target's name meanwhile is replaced, and a write given up leaves
// nothing.
TEST_F(AtomicFileTest, AnUnnamedTemporaryShowsOnlyAtTheCommit) {
  {
    AtomicFile file(path("page001.gif"), AtomicFile::Temporary::Unnamed);
    file.stream().write("pixels", 6);
    EXPECT_EQ(names(), std::vector<std::string>{});
    // The name was free when the AtomicFile was opened and is taken by the time of the commit,
    // which must replace the file and not fail.
    put(path("page001.gif"), "written by someone else meanwhile");
    ASSERT_NO_THROW(file.commit());
  }
  EXPECT_EQ(readAll(path("page001.gif")), "pixels");
  EXPECT_EQ(names(), std::vector<std::string>{"page001.gif"});
  {
    // The block ends without a commit, so the destructor has to discard the data.
    AtomicFile file(path("page002.gif"), AtomicFile::Temporary::Unnamed);
    file.stream().write("given up", 8);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"page001.gif"});
  // A folder that is missing is named as with a named temporary.
  EXPECT_EQ(errorOf([&] { write(path("gone/x.gif"), "x", AtomicFile::Temporary::Unnamed); }),
            errorOf([&] { write(path("gone/x.gif"), "x"); }));
}

TEST_F(AtomicFileTest, ThreadsWriteFilesSideBySide) {
  constexpr int kThreads = 8;
  constexpr int kFiles = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kFiles; ++i) {
        // Names run from 0 to 199 without repeats, for example thread 1 writes 25 to 49. Each file
        // holds its own name, so a mix-up of temporaries between threads shows in the contents.
        const std::string name = std::to_string(t * kFiles + i);
        write(path(name), name,
              t % 2 ? AtomicFile::Temporary::Unnamed : AtomicFile::Temporary::Named);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const std::vector<std::string> all = names();
  EXPECT_EQ(all.size(), std::size_t(kThreads * kFiles));
  for (const std::string& name : all) EXPECT_EQ(readAll(path(name)), name);
}

}  // namespace
}  // namespace tapestra
