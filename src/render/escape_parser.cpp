/*
 * Bounds parameter text as it arrives and turns it into numbers only on request. start() must
 * clear the per-part state before each sequence; append() then filters byte by byte, and the
 * EscapeSequence readers split the finished text, which must still be held by the parser.
 */
#include "render/escape_parser.h"

#include "platform/str_to_int.h"

namespace tapestra::render {

void EscapeParser::start() {
  size_ = 0;
  semicolons_ = 0;
  partStart_ = 0;
  zeroRun_ = 0;
  partInvalid_ = false;
}

void EscapeParser::append(char c) {
  // The final byte still gets stored, since feed() pushes it directly.
  if (semicolons_ >= kMaxSemicolons) return;
  if (c == ';') {
    ++semicolons_;
    push(c);
    partStart_ = size_;
    zeroRun_ = 0;
    partInvalid_ = false;
    return;
  }
  if (partInvalid_) return;
  if (c == ' ' && size_ > partStart_ && text_[size_ - 1] == ' ') return;
  if (c == '0') {
    if (zeroRun_ >= kMaxZeroRun) return;
    ++zeroRun_;
  } else {
    zeroRun_ = 0;
  }
  // The 65th kept character discards the 64 before it; partInvalid_ then swallows the rest up to
  // the next semicolon.
  if (size_ - partStart_ == kMaxPartLength) {
    // Longer than any number: the part can only fail, like one invalid byte.
    size_ = partStart_;
    push(kInvalid);
    partInvalid_ = true;
    return;
  }
  push(c);
}

std::optional<std::int32_t> EscapeSequence::number() const {
  return strToInt(parameter);
}

PositionParameters EscapeSequence::position() const {
  PositionParameters p;
  const auto semicolon = parameter.find(';');
  p.hasSemicolon = semicolon != std::string_view::npos;
  if (!p.hasSemicolon) {
    p.row = strToInt(parameter);
    return p;
  }
  p.row = strToInt(parameter.substr(0, semicolon));
  const std::string_view rest = p.row ? parameter.substr(semicolon + 1) : parameter;
  const auto second = rest.find(';');
  if (second == std::string_view::npos) {
    p.column = strToInt(rest);
  } else {
    // The text is bounded, and so is this copy of it.
    std::string joined(rest.substr(0, second));
    joined += rest.substr(second + 1);
    p.column = strToInt(joined);
  }
  return p;
}

ColourParameters EscapeSequence::colours() const {
  ColourParameters c;
  for (std::string_view rest = parameter; c.count < kSgrSlots;) {
    const auto semicolon = rest.find(';');
    if (auto v = strToInt(rest.substr(0, semicolon)))
      c.values[std::size_t(c.count)] = std::uint8_t(*v);
    // Failed parts count too, keeping later values in their own slots.
    ++c.count;
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return c;
}

}  // namespace tapestra::render
