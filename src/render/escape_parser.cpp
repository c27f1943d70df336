#include "render/escape_parser.h"

#include "platform/str_to_int.h"

namespace tapestra::render {

void EscapeParser::start() {
  text_.clear();
  semicolons_ = 0;
  partStart_ = 0;
  zeroRun_ = 0;
  partInvalid_ = false;
}

bool EscapeParser::feed(std::uint8_t b) {
  if (endsEscapeSequence(b)) {
    text_.push_back(char(b));
    return true;
  }
  if (b != kSequenceBracket) append(char(b));
  return false;
}

void EscapeParser::append(char c) {
  if (semicolons_ >= kMaxSemicolons) return;
  if (c == ';') {
    ++semicolons_;
    text_.push_back(c);
    partStart_ = text_.size();
    zeroRun_ = 0;
    partInvalid_ = false;
    return;
  }
  if (partInvalid_) return;
  if (c == ' ' && text_.size() > partStart_ && text_.back() == ' ') return;
  if (c == '0') {
    if (zeroRun_ >= kMaxZeroRun) return;
    ++zeroRun_;
  } else {
    zeroRun_ = 0;
  }
  text_.push_back(c);
  if (text_.size() - partStart_ > kMaxPartLength) {
    text_.resize(partStart_);
    text_.push_back(kInvalid);
    partInvalid_ = true;
  }
}

EscapeSequence EscapeParser::sequence() const {
  if (text_.empty()) return {};
  return {text_.back(), std::string_view(text_).substr(0, text_.size() - 1)};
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
    ++c.count;
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return c;
}

}  // namespace tapestra::render
