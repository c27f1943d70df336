#pragma once
// Which files and pack members a batch takes, and the one rule that keeps a member's path
// inside the output folder whatever the pack says.

#include <optional>
#include <string>
#include <vector>

namespace tapestra::batch {

// Art by name: .ans .asc .diz .nfo .ice .drk, and unless `ansiOnly` the other formats' .bin .xb
// .adf .idf .pcb .tnd .avt, in any case; or a name matching one of the extra glob patterns
// (fnmatch, matched against the file name without its folder).
class NameFilter {
 public:
  explicit NameFilter(std::vector<std::string> globs = {}, bool ansiOnly = false)
      : globs_(std::move(globs)), ansiOnly_(ansiOnly) {}
  bool isArt(const std::string& path) const;

 private:
  std::vector<std::string> globs_;
  bool ansiOnly_ = false;
};

// Packs by name: .zip .lha .lzh .arj .rar .7z .tar .tgz in any case.
bool isPackName(const std::string& path);

// A member's path made relative and clean ("sub/NAME.ans"; backslashes count as separators,
// "." and empty parts are dropped), or the reason it is refused: an absolute name, a drive
// letter, or a ".." part, any of which could put an output outside the folder.
struct MemberPath {
  std::string path;     // set when accepted
  std::string refusal;  // set when refused
};
MemberPath safeMemberPath(const std::string& name);

}  // namespace tapestra::batch
