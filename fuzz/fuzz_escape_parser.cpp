// Arbitrary bytes read as one escape sequence after another. Every sequence's text stays within
// its bound and reads (as one number, a position, colour parameters) exactly as its whole text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/escape_parser.h"

using namespace tapestra::render;

namespace {

bool same(const EscapeSequence& a, const EscapeSequence& b) {
  const PositionParameters pa = a.position(), pb = b.position();
  const ColourParameters ca = a.colours(), cb = b.colours();
  return a.finalByte == b.finalByte && a.hasParameter() == b.hasParameter() &&
         a.number() == b.number() && pa.hasSemicolon == pb.hasSemicolon && pa.row == pb.row &&
         pa.column == pb.column && ca.count == cb.count && ca.values == cb.values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EscapeParser parser;
  parser.start();
  std::string whole;  // the parameter text without the bounds (no "[")
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (!parser.feed(b)) {
      if (b != kSequenceBracket) whole.push_back(char(b));
      if (parser.text().size() > EscapeParser::kMaxTextLength) std::abort();
      continue;
    }
    if (parser.text().size() > EscapeParser::kMaxTextLength) std::abort();
    if (!same(parser.sequence(), EscapeSequence{char(b), whole})) std::abort();
    parser.start();
    whole.clear();
  }
  return 0;
}
