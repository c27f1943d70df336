/*
 * Finds the items whose page files could collide, by a union-find over the items' output bases,
 * and tells by trial whether a folder folds case. The foldCase flag given to pageNameGroups has to
 * suit the folder the pages go to, since it decides which bases count as equal.
 */
#include "batch/output_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <numeric>
#include <random>
#include <system_error>

namespace tapestra::batch {

namespace fs = std::filesystem;

bool foldsCase(const fs::path& dir) {
  std::random_device random;
  const std::string tag = std::to_string(random()) + std::to_string(::getpid());
  const fs::path lower = dir / (".tapestra-case-" + tag + "x");
  const fs::path upper = dir / (".TAPESTRA-CASE-" + tag + "X");
  const int fd = ::open(lower.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  std::error_code ec;
  // The two names differ in case only, so the upper one exists just where the folder folds case.
  const bool folds = fs::exists(upper, ec);
  fs::remove(lower, ec);
  return folds;
}

std::string comparedName(const std::string& name, bool foldCase) {
  if (!foldCase) return name;
  std::string s = name;
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::vector<std::vector<std::size_t>> pageNameGroups(const std::vector<Item>& items,
                                                     bool foldCase) {
  std::map<std::string, std::size_t> byBase;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].kind == Item::Kind::File || items[i].kind == Item::Kind::Member)
      byBase.emplace(comparedName(items[i].outBase, foldCase), i);
  std::vector<std::size_t> parent(items.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  const auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  bool any = false;
  for (const auto& [base, i] : byBase) {
    // Pages from 1000 on have no leading zero: "a" + "1" + "001" is page 1001 of "a".
    for (std::size_t j = base.size(); j > 0 && base[j - 1] >= '0' && base[j - 1] <= '9'; --j) {
      // In "a10" the 0 cannot begin a page number, while the 1 can, so "a" is looked up.
      if (base[j - 1] == '0') continue;
      const auto shorter = byBase.find(base.substr(0, j - 1));
      if (shorter == byBase.end()) continue;
      // Links are transitive: "a", "a1" and "a12" end up in one group.
      parent[root(i)] = root(shorter->second);
      any = true;
    }
  }
  std::vector<std::vector<std::size_t>> groups;
  if (!any) return groups;
  std::map<std::size_t, std::size_t> groupOf;
  // Going through the items in order gives each group its input order, whichever item is its root.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != Item::Kind::File && items[i].kind != Item::Kind::Member) continue;
    const auto [it, fresh] = groupOf.try_emplace(root(i), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  std::erase_if(groups, [](const auto& g) { return g.size() < 2; });
  return groups;
}

}  // namespace tapestra::batch
