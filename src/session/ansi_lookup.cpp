/*
 * Finds the .ans file belonging to a GIF, first under the exact derived name and then, when that
 * is no regular file, by scanning the same folder with case folded. Names are folded one character
 * at a time while being compared, and a match must also be a regular file.
 */
#include "session/ansi_lookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "session/name_rules.h"

namespace tapestra::session {

namespace {

namespace fs = std::filesystem;

// One character of a UTF-8 name in lower case: ASCII and the Latin-1 letters (the accented
// letters of DOS art's languages); other characters stay as they are.
char32_t foldedAt(const std::string& s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? char32_t(c - 'A' + 'a') : char32_t(c);
  if (c == 0xC3 && i < s.size()) {
    const auto d = static_cast<unsigned char>(s[i]);
    if (d >= 0x80 && d <= 0xBF) {
      ++i;
      char32_t cp = 0xC0 + (d - 0x80);
      // Capitals lie 0x20 below their small letters: bytes C3 89 give 0xC9, then 0xE9. 0xD7 is the
      // multiplication sign and has no case.
      if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
      return cp;
    }
  }
  // Above the last Unicode code point, so a raw byte never equals a decoded letter.
  return 0x110000 + c;  // any other byte compares as itself
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (foldedAt(a, i) != foldedAt(b, j)) return false;
  }
  return i == a.size() && j == b.size();
}

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::string ansiNameBeside(const std::string& gifPath) {
  return withoutExtension(gifPath) + ".ans";
}

std::optional<std::string> findAnsiBeside(const std::string& gifPath) {
  const std::string ansi = ansiNameBeside(gifPath);
  if (isFile(ansi)) return ansi;
  const fs::path wanted(ansi);
  const fs::path folder = wanted.parent_path();
  const std::string name = wanted.filename().string();
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (sameIgnoringCase(candidate, name) && isFile(it->path())) names.push_back(candidate);
  }
  if (names.empty()) return std::nullopt;
  // Directory order is unspecified; taking the smallest name makes the choice repeatable, PIC.ANS
  // before pic.ans.
  return (folder / *std::min_element(names.begin(), names.end())).string();
}

}  // namespace tapestra::session
