#pragma once
// Art packs (ZIP, LHA, ARJ, RAR, 7z, tar: whatever libarchive reads), read as a stream: a
// listing pass over the members' headers, and the copy of one member into a file of ours. No
// pack and no member is ever held in memory whole.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tapestra::batch {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PackMember {
  enum class Type { File, Folder, Link, Other };
  std::string name;         // as stored in the pack
  std::int64_t index = 0;   // position among the pack's entries
  std::int64_t size = -1;   // declared size; -1 when the header gives none
  Type type = Type::Other;  // hard links count as links
};

struct PackListing {
  std::vector<PackMember> members;  // those listed before any error
  std::string error;                // why the listing stopped early; empty when it did not
};

// A pack listing more members than this is not read further (a few hundred bytes of compressed
// headers could otherwise list millions).
inline constexpr std::size_t kMaxPackMembers = 100000;

PackListing listPack(const std::string& path);

// Copies member `index` (which must still be named `name`) into `destination`, refusing to copy
// more than `maxBytes` whatever its header declared. Raises PackError with a plain reason.
void extractMember(const std::string& pack, std::int64_t index, const std::string& name,
                   const std::string& destination, std::int64_t maxBytes);

}  // namespace tapestra::batch
