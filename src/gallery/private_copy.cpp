#include "gallery/private_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "batch/member_names.h"
#include "batch/pack_reader.h"

namespace tapestra::gallery {

namespace fs = std::filesystem;

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

const std::string& PrivateFolder::path() {
  if (!path_.empty()) return path_;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tapestra-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data()))
    throw std::runtime_error("Cannot make a private temporary folder in " +
                             pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno));
  path_ = buffer.data();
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
