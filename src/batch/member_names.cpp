/*
 * Decides from names alone what a batch takes, and turns a pack member's stored name into a path
 * inside the output folder. isArt and isPackName share lowerExtension, so both compare extensions
 * without regard to case. safeMemberPath rebuilds the name part by part, or stops at the first
 * reason to refuse it.
 */
#include "batch/member_names.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tapestra::batch {

namespace {

std::string lowerExtension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "art.zip/readme" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

bool oneOf(const std::string& ext, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

}  // namespace

bool NameFilter::isArt(const std::string& path) const {
  const std::string ext = lowerExtension(path);
  if (oneOf(ext, {".ans", ".asc", ".diz", ".nfo", ".ice", ".drk"})) return true;
  if (!ansiOnly_ && oneOf(ext, {".bin", ".xb", ".adf", ".idf", ".pcb", ".tnd", ".avt"}))
    return true;
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Unlike the extensions, a glob is matched with its case, since fnmatch gets no flags.
  return std::any_of(globs_.begin(), globs_.end(), [&](const std::string& g) {
    return ::fnmatch(g.c_str(), name.c_str(), 0) == 0;
  });
}

bool isPackName(const std::string& path) {
  return oneOf(lowerExtension(path),
               {".zip", ".lha", ".lzh", ".arj", ".rar", ".7z", ".tar", ".tgz"});
}

MemberPath safeMemberPath(const std::string& name) {
  std::string n = name;
  // Comes before the tests, so that "\x" is seen as absolute and "..\x" as leading out.
  std::replace(n.begin(), n.end(), '\\', '/');
  if (!n.empty() && n.front() == '/') return {{}, "absolute member name, not extracted"};
  if (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0])))
    return {{}, "member name with a drive letter, not extracted"};
  std::string out;
  std::size_t start = 0;
  // "a//./b/" gives the parts "a", "", ".", "b" and "", and the result "a/b"; the last part puts
  // start one past the size, which ends the loop.
  while (start <= n.size()) {
    const auto end = std::min(n.find('/', start), n.size());
    const std::string_view part(n.data() + start, end - start);
    if (part == "..") return {{}, "member name leads out of its folder (\"..\"), not extracted"};
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  if (out.empty()) return {{}, "member without a name, not extracted"};
  return {out, {}};
}

}  // namespace tapestra::batch
