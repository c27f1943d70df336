/*
 * Keeps batches that share an output folder from disturbing each other and clears what dead ones
 * left. Removing temporaries consults no lock itself, so the caller must first learn from the
 * folder lock that it is alone. Private folders need no lock: their name carries the process id of
 * their owner, which is checked instead.
 */
#include "batch/leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tapestra::batch {

namespace fs = std::filesystem;

OutputFolderLock::OutputFolderLock(const fs::path& dir) {
  // Close-on-exec keeps a started program from inheriting the descriptor and holding the lock
  // beyond this batch. If opening fails, alone() stays false.
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  alone_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  ::flock(fd_, LOCK_SH);  // from exclusive to shared, or waits for nobody: others hold it shared
}

OutputFolderLock::~OutputFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

bool isTemporaryName(const std::string& name) {
  // Ten is the prefix of four plus six: ".tpsA1b2C3" passes, ".tps-12345" fails at the dash.
  if (name.size() != 10 || name.compare(0, 4, ".tps") != 0) return false;
  for (std::size_t i = 4; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

std::size_t removeLeftoverTemporaries(const std::vector<fs::path>& folders) {
  std::size_t removed = 0;
  for (const fs::path& dir : folders) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      std::error_code e2;
      // is_regular_file() follows links, so links are excluded separately.
      if (!isTemporaryName(it->path().filename().string()) || !it->is_regular_file(e2) ||
          it->is_symlink(e2))
        continue;
      if (fs::remove(it->path(), e2)) ++removed;
    }
  }
  return removed;
}

fs::path systemTemporaryFolder() {
  const char* env = std::getenv("TMPDIR");
  std::error_code ec;
  if (env && *env && fs::is_directory(env, ec)) return env;
  return "/tmp";
}

std::string makePrivateFolder(const std::string& prefix, std::string& error) {
  const fs::path temp = systemTemporaryFolder();
  const std::string start = prefix + "-";
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, start.size(), start) != 0) continue;
    // atol stops at the second dash: "PREFIX-123-abcdef" gives 123. Without digits it gives 0,
    // which must not reach kill(), where it means the whole process group.
    const pid_t pid = pid_t(std::atol(name.c_str() + start.size()));
    struct stat st;
    if (pid <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
      continue;
    // Signal 0 delivers nothing and only asks whether the process exists.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to ask
    std::error_code e2;
    fs::remove_all(it->path(), e2);
  }
  // mkdtemp() writes the final name over the X's in this string, which is then returned.
  std::string path = (temp / (start + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(path.data())) {
    error =
        "cannot make a private temporary folder in " + temp.string() + ": " + std::strerror(errno);
    return {};
  }
  return path;
}

}  // namespace tapestra::batch
