#pragma once
// Art packs (ZIP, LHA, RAR, 7z, tar: whatever libarchive reads; Debian 12's has no ARJ reader,
// which a pack named .arj is told with), read as a stream: a
// listing pass over the members' headers, and the copy of one member into a file of ours. No
// pack and no member is ever held in memory whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// Copies many members in one pass over the pack (for packs of many members, where copying
// each on its own would read the pack again from its start every time). `wanted` is in the
// pack's order; the k-th wanted member goes into `destination(k)`, at most `maxBytes` of it,
// and then `copied(k, error)` is told (error empty when it was copied); it returns false to end
// the pass. A member that cannot be copied gets its reason and the pass goes on; a pack damaged
// past some point gives the reason to every member after it. Never throws PackError.
struct WantedMember {
  std::int64_t index = 0;
  std::string name;
};
using MemberDestination = std::function<std::string(std::size_t k)>;
using MemberCopied = std::function<bool(std::size_t k, const std::string& error)>;
void extractMembers(const std::string& pack, const std::vector<WantedMember>& wanted,
                    std::int64_t maxBytes, const MemberDestination& destination,
                    const MemberCopied& copied);

// One pass over a pack for a batch: members are asked for in the pack's order, each copied as
// the reading reaches it, so a pack of n members is read once instead of n times from its
// start. A pack damaged at some point gives its reason to every member asked for after it.
class PackCursor {
 public:
  explicit PackCursor(std::string pack);
  ~PackCursor();
  PackCursor(const PackCursor&) = delete;
  PackCursor& operator=(const PackCursor&) = delete;

  // As extractMember, for a member after those copied before, into a private file (0600) that
  // may be there already and is then rewritten in place; raises PackError.
  void copy(std::int64_t index, const std::string& name, const std::string& destination,
            std::int64_t maxBytes);
  // Lets the pack go (the cursor reopens it if asked for more).
  void close();

 private:
  struct State;
  std::string pack_;
  std::unique_ptr<State> state_;
};

}  // namespace tapestra::batch
