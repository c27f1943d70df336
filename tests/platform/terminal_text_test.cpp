// Text made safe for a terminal: controls escaped, UTF-8 kept, broken UTF-8 escaped byte by byte.

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_text.h"

namespace tapestra {
namespace {

TEST(TerminalText, ControlsAndBrokenUtf8AreEscapedTheRestKept) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain/name.ans", "plain/name.ans"},
      {"\x1b]0;title\x07\x1b[2J.ans", "\\x1b]0;title\\x07\\x1b[2J.ans"},
      {"two\nlines\r\t", "two\\x0alines\\x0d\\x09"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x98\x80"},
      {"c1 \xc2\x9b[2J", "c1 \\xc2\\x9b[2J"},                             // CSI as UTF-8
      {"raw \x9b[2J", "raw \\x9b[2J"},                                    // CSI as one byte
      {"cut \xe2\x96", "cut \\xe2\\x96"},                                 // a sequence cut short
      {"long \xc0\xaf \xed\xa0\x80", "long \\xc0\\xaf \\xed\\xa0\\x80"},  // overlong, surrogate
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminalSafe(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tapestra
