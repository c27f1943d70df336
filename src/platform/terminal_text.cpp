/*
 * Copies text piece by piece: printable ASCII and whole well-formed UTF-8 sequences pass, and a
 * byte that starts neither is escaped by itself, after which decoding resumes at the very next
 * byte.
 */
#include "platform/terminal_text.h"

#include <cstdint>

namespace tapestra {

namespace {

// The length of the well-formed UTF-8 sequence starting at text[i], or 0.
std::size_t utf8Length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return std::uint8_t(text[k]); };
  const std::uint8_t b = at(i);
  std::size_t n = 0;
  std::uint32_t lowest = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, lowest = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, lowest = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  // Keeps the lead byte's payload bits. For n = 3 the mask is 0x0F, so E2 82 AC gives 2, then
  // 0x82, then 0x20AC.
  std::uint32_t c = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (at(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF fail: E0 80 80 decodes to 0, below 0x800.
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if (c <= 0x9F) return 0;  // a C1 control
  return n;
}

}  // namespace

std::string terminalSafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t b = std::uint8_t(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += char(b);
      ++i;
      continue;
    }
    const std::size_t n = b >= 0x80 ? utf8Length(text, i) : 0;
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
    ++i;
  }
  return out;
}

}  // namespace tapestra
