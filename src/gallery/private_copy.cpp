#include "gallery/private_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "batch/member_names.h"
#include "batch/pack_reader.h"

namespace tapestra::gallery {

namespace fs = std::filesystem;

const std::string& PrivateFolder::path() {
  if (!folder_.empty()) return folder_.path();
  // Named after the process, so that a later one removes it when this one was killed.
  tapestra::PrivateFolder made("tapestra-gallery");
  if (made.empty()) throw std::runtime_error("C" + made.error().substr(1));
  folder_ = std::move(made);
  return folder_.path();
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
