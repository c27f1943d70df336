#include "session/name_rules.h"

#include <cstddef>

namespace tapestra::session {

namespace {

bool continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The byte offset where the last `count` characters of `name` begin (0 when it has fewer).
std::size_t startOfLast(const std::string& name, int count) {
  std::size_t end = name.size();
  for (int n = 0; n < count && end > 0; ++n) {
    std::size_t start = end - 1;
    // Up to three continuation bytes belong to the lead byte before them.
    int back = 0;
    while (start > 0 && back < 3 && continuation(static_cast<unsigned char>(name[start])) &&
           static_cast<unsigned char>(name[start - 1]) >= 0x80) {
      --start;
      ++back;
    }
    if (back > 0 && static_cast<unsigned char>(name[start]) < 0xC0) start = end - 1;
    end = start;
  }
  return end;
}

}  // namespace

std::string withoutExtension(const std::string& name) {
  return name.substr(0, startOfLast(name, 4));
}

bool containsGifEnding(const std::string& name) {
  // ASCII letters in upper case; the dotless i (U+0131) also becomes "I" in upper case.
  std::string upper;
  upper.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '\xC4' && i + 1 < name.size() && name[i + 1] == '\xB1') {
      upper += 'I';
      ++i;
    } else {
      upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
  }
  return upper.find(".GIF") != std::string::npos;
}

std::string saveFileName(const std::string& chosen) {
  return containsGifEnding(chosen) ? chosen : chosen + ".GIF";
}

std::string pageFileBase(const std::string& chosen) {
  return containsGifEnding(chosen) ? withoutExtension(chosen) : chosen;
}

std::string proposedSaveName(const std::string& caption) {
  return withoutExtension(caption) + ".gif";
}

std::string proposedPageFileName(const std::string& caption) {
  return withoutExtension(caption) + ".GIF";
}

}  // namespace tapestra::session
