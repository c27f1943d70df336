#pragma once
// The work of a batch: every file and pack member its inputs name, with the output names that
// mirror them. Folders are walked recursively in sorted order; packs are listed member by
// member; what cannot be taken is kept as an item with the reason, so it is reported in order.

#include <cstdint>
#include <string>
#include <vector>

#include "batch/member_names.h"

namespace tapestra::batch {

// Members declaring more than this are refused before a byte is read; the copy stops there too.
inline constexpr std::int64_t kDefaultMaxMemberBytes = 64LL << 20;

struct Item {
  enum class Kind { File, Member, Refused, Note };
  Kind kind = Kind::File;
  std::string display;  // in messages: the path, or "PACK.zip/member"
  std::string source;   // the file, or the pack holding the member
  std::string member;   // the member's name as stored
  std::int64_t memberIndex = -1;
  std::int64_t bytes = 0;  // the file's size or the member's declared size
  std::string outBase;     // outputs without their ending, relative: "sub/NAME", "PACK/NAME"
  std::string message;     // why a Refused item is refused or what a Note says
};

// Files named directly are taken whatever their name (or opened as packs when named as one);
// inside folders and packs only art names count, and packs of folders are opened too. A symlink
// in a folder is followed only when it leads to a file inside that folder. Two items whose
// outputs would have the same names (`foldCase`: ignoring the case of ASCII letters, for an
// output folder that does): the later one is refused, naming the earlier.
std::vector<Item> collectInputs(const std::vector<std::string>& inputs, const NameFilter& filter,
                                std::int64_t maxMemberBytes = kDefaultMaxMemberBytes,
                                bool foldCase = false);

}  // namespace tapestra::batch
