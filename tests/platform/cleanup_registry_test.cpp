// The signal-time cleanup, seen from outside: a child process lists a temporary file and makes a
// private folder with a copy in it, gets a signal, and the test looks at what is left and at how
// the child ended. Then the sweeps of what a killed run left.

#include "platform/cleanup_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/leftovers.h"

namespace tapestra {
namespace {

namespace fs = std::filesystem;

class CleanupRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tapestra-cleanup-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> names(const fs::path& folder) const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      out.push_back(e.path().lexically_relative(folder).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

enum class Before { Default, OwnHandler, Ignored };

extern "C" void ownHandler(int) {
  cleanup::removeAllNow();
  ::_exit(42);
}

struct Child {
  pid_t pid = -1;
  int reports = -1;  // one byte per step the child reached
  char next() const {
    char c = 0;
    return ::read(reports, &c, 1) == 1 ? c : 0;
  }
};

// The child: `sig` set up as `before`, then a temporary being written (an atomic write of a
// missing file) and a private folder holding a copy; "R" when ready, then "S" once a stop was
// requested.
Child startChild(const fs::path& dir, int sig, Before before, bool stopMode) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(fds[1]);
    return {pid, fds[0]};
  }
  ::close(fds[0]);
  if (before == Before::OwnHandler) ::signal(sig, ownHandler);
  if (before == Before::Ignored) ::signal(sig, SIG_IGN);
  if (before == Before::Default) ::signal(sig, SIG_DFL);
  ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  try {
    std::optional<cleanup::StopRequests> stop;
    if (stopMode) stop.emplace();
    AtomicFile file((dir / "page.gif").string());
    file.stream().write("half", 4);
    PrivateFolder folder("tapestra-test");
    std::ofstream(folder.path() + "/member0") << "a copy";
    if (::write(fds[1], "R", 1) != 1) ::_exit(3);
    // Polled, not paused for: a signal may come before the child would wait.
    for (bool told = false;; ::usleep(1000)) {
      if (told || !cleanup::StopRequests::requested().load()) continue;
      told = true;
      if (::write(fds[1], "S", 1) != 1) ::_exit(3);
    }
  } catch (...) {
    ::_exit(2);
  }
}

int endOf(const Child& child) {
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  ::close(child.reports);
  return status;
}

TEST_F(CleanupRegistryTest, ASignalRemovesTheListedFilesAndFoldersAndStillEndsTheProgram) {
  struct Case {
    int sig;
    Before before;
    bool killed;  // by the signal (else exit status 42 from the program's own handler)
  };
  for (const Case& c :
       {Case{SIGTERM, Before::Default, true}, Case{SIGHUP, Before::Default, true},
        Case{SIGINT, Before::Default, true}, Case{SIGTERM, Before::OwnHandler, false}}) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.killed ? "" : ", own handler"));
    const Child child = startChild(dir_, c.sig, c.before, false);
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(child.next(), 'R');
    // A hidden temporary beside the target, and the private folder with its copy.
    const std::vector<std::string> during = names(dir_);
    ASSERT_EQ(during.size(), 4u);
    EXPECT_TRUE(isTemporaryName(during[0])) << during[0];
    EXPECT_EQ(during[1], "tmp");
    EXPECT_EQ(during[2].rfind("tmp/tapestra-test-" + std::to_string(child.pid) + "-", 0), 0u);
    ::kill(child.pid, c.sig);
    const int status = endOf(child);
    if (c.killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;
    }
    EXPECT_EQ(names(dir_), std::vector<std::string>{"tmp"});
  }
}

TEST_F(CleanupRegistryTest, AnIgnoredSignalStaysIgnored) {
  const Child child = startChild(dir_, SIGHUP, Before::Ignored, false);
  ASSERT_GT(child.pid, 0);
  ASSERT_EQ(child.next(), 'R');
  // An ignored signal is discarded as it is sent: the child runs on with everything in place.
  ::kill(child.pid, SIGHUP);
  EXPECT_EQ(::waitpid(child.pid, nullptr, WNOHANG), 0);
  EXPECT_EQ(names(dir_).size(), 4u);
  ::kill(child.pid, SIGTERM);
  const int status = endOf(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(names(dir_), std::vector<std::string>{"tmp"});
}

TEST_F(CleanupRegistryTest, InStopModeTheFirstSignalAsksToStopAndASecondEndsTheProgram) {
  const Child child = startChild(dir_, SIGINT, Before::Default, true);
  ASSERT_GT(child.pid, 0);
  ASSERT_EQ(child.next(), 'R');
  ::kill(child.pid, SIGINT);
  EXPECT_EQ(child.next(), 'S');
  // The write cut short lost its temporary; the private folder stays for the files in progress.
  const std::vector<std::string> afterFirst = names(dir_);
  ASSERT_EQ(afterFirst.size(), 3u);
  EXPECT_EQ(afterFirst[0], "tmp");
  ::kill(child.pid, SIGTERM);
  const int status = endOf(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(names(dir_), std::vector<std::string>{"tmp"});
}

// A killed run's temporaries go at the first write into their folder, unless a writer holds the
// folder; its private folder goes once its process is gone.
TEST_F(CleanupRegistryTest, LeftoversOfAKilledRunGoWhereNobodyIsWriting) {
  // A folder this process has not written into yet (a repeated test gets a new one).
  static int run = 0;
  const fs::path out = dir_ / ("out" + std::to_string(++run));
  fs::create_directories(out);
  std::ofstream(out / ".tpsAb3xYz") << "half a page";
  std::ofstream(out / ".tpsnot-ours") << "kept";
  std::ofstream(out / "page.gif") << "kept";
  fs::create_symlink("page.gif", out / ".tpsLinkIt");
  {
    // Another writer is busy there: nothing is touched.
    const FolderWriteLock busy(out.string());
    EXPECT_EQ(removeLeftoverTemporaries(out), 0u);
    EXPECT_TRUE(fs::exists(out / ".tpsAb3xYz"));
  }
  {
    AtomicFile file((out / "new.gif").string());
    file.stream().write("new", 3);
    file.commit();
  }
  EXPECT_EQ(names(out),
            (std::vector<std::string>{".tpsLinkIt", ".tpsnot-ours", "new.gif", "page.gif"}));

  const pid_t gone = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  const fs::path tmp = dir_ / "tmp";
  const fs::path stale = tmp / ("tapestra-test-" + std::to_string(gone) + "-AbCdEf");
  const fs::path live = tmp / ("tapestra-test-" + std::to_string(::getpid()) + "-AbCdEf");
  const fs::path other = tmp / ("tapestra-other-" + std::to_string(gone) + "-AbCdEf");
  for (const fs::path& p : {stale, live, other}) {
    fs::create_directories(p);
    std::ofstream(p / "member0") << "a copy";
  }
  ::setenv("TMPDIR", tmp.c_str(), 1);
  std::string made;
  {
    PrivateFolder folder("tapestra-test");
    ::unsetenv("TMPDIR");
    ASSERT_FALSE(folder.empty()) << folder.error();
    made = folder.path();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live / "member0"));
    EXPECT_TRUE(fs::exists(other / "member0"));
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ofstream(made + "/member0") << "a copy";
  }
  EXPECT_FALSE(fs::exists(made));
}

}  // namespace
}  // namespace tapestra
