// Arbitrary bytes as an art pack: the listing, the batch's rules for the members' names and the
// copy of a few members, all through libarchive as the batch reads a pack. Whatever the bytes,
// an output name taken from a member stays inside the output folder and no copy grows past its
// limit.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "batch/inputs.h"
#include "batch/member_names.h"
#include "batch/pack_reader.h"

using namespace tapestra::batch;

namespace {

const std::string kFolder =
    (std::filesystem::temp_directory_path() / ("tapestra-fuzz-pack-" + std::to_string(getpid())))
        .string();
const std::string kPack = kFolder + "/input.zip";
const std::string kCopy = kFolder + "/member";
constexpr std::int64_t kLimit = 1 << 20;
constexpr int kCopies = 4;

bool staysInside(const std::string& relative) {
  if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string::npos)
    return false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const auto end = std::min(relative.find('/', start), relative.size());
    const std::string part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::filesystem::create_directories(kFolder);
  if (std::FILE* f = std::fopen(kPack.c_str(), "wb")) {
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  } else {
    std::abort();
  }

  // The names every member would be taken under, with their outputs "input/...".
  const auto items = collectInputs({kPack}, NameFilter({"*"}), kLimit);
  // The first few members copied as the batch copies them, in one pass; the first also on its
  // own, as the gallery copies one.
  int copies = 0;
  PackCursor cursor(kPack);
  for (const Item& item : items) {
    if (item.kind != Item::Kind::Member) continue;
    if (item.outBase.rfind("input/", 0) != 0 || !staysInside(item.outBase)) std::abort();
    if (item.bytes > kLimit) std::abort();
    if (copies++ >= kCopies) continue;
    try {
      if (copies == 1) {
        extractMember(kPack, item.memberIndex, item.member, kCopy, kLimit);
        if (std::int64_t(std::filesystem::file_size(kCopy)) > kLimit) std::abort();
      }
    } catch (const PackError&) {
    }
    try {
      cursor.copy(item.memberIndex, item.member, kCopy, kLimit);
      if (std::int64_t(std::filesystem::file_size(kCopy)) > kLimit) std::abort();
    } catch (const PackError&) {
    }
  }
  for (const PackMember& m : listPack(kPack).members) {
    const MemberPath p = safeMemberPath(m.name);
    if (p.path.empty() == p.refusal.empty()) std::abort();
    if (!p.path.empty() && !staysInside(p.path)) std::abort();
  }
  std::filesystem::remove(kCopy);
  return 0;
}
