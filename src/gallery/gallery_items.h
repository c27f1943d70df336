#pragma once
// What a gallery shows: the art files of one folder, or the art members of one pack, each
// with the name it is shown by. Packs are listed as the batch lists them (the same names count
// as art, the same members are refused), so a gallery never opens what a batch would not.

#include <cstdint>
#include <string>
#include <vector>

namespace tapestra::gallery {

struct Item {
  std::string name;    // shown under the thumbnail: the file's name, or the member's path
  std::string source;  // the file, or the pack holding the member
  std::string member;  // the member's name as stored; empty for a file
  std::int64_t memberIndex = -1;
  // Why the item cannot be shown (a refused member); it then gets a placeholder.
  std::string refusal;

  bool isMember() const { return memberIndex >= 0; }
};

struct Listing {
  std::string title;  // the folder or the pack, for the window's caption
  std::vector<Item> items;
  std::string error;  // why the folder or the pack could not be read (wholly or in part)
};

// The art files of `folder` itself (not its subfolders), sorted by name; symlinks count when
// they lead to a regular file.
Listing listFolder(const std::string& folder);
// The art members of `pack` (any folder inside it), in the pack's order; members the batch
// refuses are listed with the reason.
Listing listPack(const std::string& pack);

}  // namespace tapestra::gallery
