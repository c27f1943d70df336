#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tapestra {

namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
  std::string pattern = folderOf(target) + "/." + nameOf(target) + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) {
    throw StreamError("Cannot create a file in \"" + folderOf(target) +
                      "\": " + std::strerror(errno));
  }
  // mkstemp makes the file private (0600); give it the permissions a new file normally gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temp_ = buf.data();
  try {
    stream_ = std::make_unique<FileStream>(temp_, FileStream::Mode::Create);
  } catch (...) {
    std::remove(temp_.c_str());
    throw;
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_) {
    stream_.reset();
    std::remove(temp_.c_str());
  }
}

void AtomicFile::commit() {
  stream_->close();
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    throw StreamError("Cannot write file \"" + target_ + "\": " + std::strerror(errno));
  }
  committed_ = true;
}

}  // namespace tapestra
