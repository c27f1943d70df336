#pragma once
// The DOS code page 437 as Unicode: what each byte of an ANSI file shows, including the graphic
// glyphs that DOS draws for the control bytes 0x01..0x1F and 0x7F.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tapestra {

// Code point of each CP437 byte; byte 0 maps to U+0000, byte 0xFF to the no-break space.
const std::array<char32_t, 256>& cp437Table();

inline char32_t cp437ToUnicode(std::uint8_t byte) {
  return cp437Table()[byte];
}

// The CP437 byte that shows a code point, if there is one.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

// UTF-8 text of one CP437 byte.
std::string cp437ToUtf8(std::uint8_t byte);

// UTF-8 text of a run of CP437 bytes (text fields of files written under DOS).
std::string cp437ToUtf8(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of a code point (invalid code points become U+FFFD).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace tapestra
