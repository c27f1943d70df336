// The escape parser on its own: which bytes make a sequence, the bounded text, and the readings
// of the parameter (one number, a position, colour parameters).

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "render/escape_parser.h"

namespace tapestra::render {
namespace {

using std::nullopt;

// Feeds the bytes after an ESC until a final byte; how many were taken and the parser.
struct Parsed {
  // Includes the final byte, so after a finished sequence it is the index of the first byte left
  // unread: Axyz gives 1, and the x would be read as ordinary text.
  std::size_t taken = 0;
  bool finished = false;
  EscapeParser parser;
};

// The input starts after the ESC, which is why start() is called by hand. The loop ends at the
// first byte for which feed() returns true, or when the bytes run out, and in that case finished
// stays false.
Parsed parse(std::string_view bytes) {
  Parsed p;
  p.parser.start();
  while (p.taken < bytes.size() && !p.finished)
    p.finished = p.parser.feed(std::uint8_t(bytes[p.taken++]));
  return p;
}

TEST(EscapeParser, ReadsASequence) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t taken;
    char finalByte;
    std::string parameter;
  };
  // The row with a byte 0 passes explicit lengths, because a string built from the bare literal
  // would stop at that byte. The escape is written with three octal digits so that the 2 after it
  // remains a separate character.
  const Case cases[] = {
      {"a letter alone", "Axyz", 1, 'A', ""},
      {"every [ is dropped", "[[5C", 4, 'C', "5"},
      {"[ inside the parameter", "[1;2[;3m", 8, 'm', "1;2;3"},
      {"lower-case final", "[?7h", 4, 'h', "?7"},
      {"CR ends a sequence", "[5\r\n", 3, '\r', "5"},
      {"ESC ends a sequence", "[31\x1b[1m", 4, '\x1b', "31"},
      {"LF, blanks and high bytes belong to it", "[\n \xff\x80Z", 6, 'Z', "\n \xff\x80"},
      {"a byte 0 belongs to it", std::string("[1\0002K", 5), 5, 'K', std::string("1\0002", 3)},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.bytes);
    // This ends the test at once, because the checks below need a final byte.
    ASSERT_TRUE(p.finished) << c.name;
    EXPECT_EQ(p.taken, c.taken) << c.name;
    const EscapeSequence seq = p.parser.sequence();
    EXPECT_EQ(seq.finalByte, c.finalByte) << c.name;
    EXPECT_EQ(seq.parameter, c.parameter) << c.name;
    // The text is the parameter with its final byte appended and the [ already gone, the same form
    // the engine shows in ParamText.
    EXPECT_EQ(p.parser.text(), c.parameter + c.finalByte) << c.name;
  }
}

TEST(EscapeParser, UnfinishedSequenceKeepsItsText) {
  const Parsed p = parse("[12;3");
  EXPECT_FALSE(p.finished);
  EXPECT_EQ(p.parser.text(), "12;3");
  // Works on a copy that still holds 12;3, so the result u shows that start() discards the old
  // text; otherwise it would read 12;3u.
  EscapeParser again = p.parser;
  again.start();
  EXPECT_TRUE(again.feed('u'));
  EXPECT_EQ(again.text(), "u");
}

TEST(EscapeParser, LongTextsAreBounded) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string parameter;
  };
  // Sixteen zeros are enough to keep the meaning. Leading zeros do not change a value, and a 1
  // followed by 16 zeros is already far beyond 32 bits, so it fails just as the 1 with 10000 zeros
  // does.
  const std::string zeros16(16, '0');
  // Shortening must keep the outcome of each reading, not the text. A part that is too long
  // becomes a byte that fails to convert, and its ; stays so that the parts after it keep their
  // places. Sixteen semicolons suffice, because colours use 12 parts and a position with three or
  // more semicolons has no column.
  const Case cases[] = {
      {"a run of blanks keeps one", "[" + std::string(10000, ' ') + "7C", " 7"},
      {"blanks after a ; keep one", "[5;" + std::string(300, ' ') + "3m", "5; 3"},
      {"a run of zeros keeps 16", "[" + std::string(10000, '0') + "7C", zeros16 + "7"},
      {"zeros after a digit too", "[1" + std::string(10000, '0') + "B", "1" + zeros16},
      {"a long part becomes one invalid byte", "[" + std::string(5000, '?') + ";5H",
       std::string(1, EscapeParser::kInvalid) + ";5"},
      {"a part of 64 bytes is kept", "[" + std::string(64, '9') + "C", std::string(64, '9')},
      {"after 16 ; nothing more", "[" + std::string(100000, ';') + "5C", std::string(16, ';')},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.bytes);
    ASSERT_TRUE(p.finished) << c.name;
    EXPECT_EQ(p.parser.sequence().parameter, c.parameter) << c.name;
  }
  // The largest text: 16 parts of 64 bytes, each a valid start of a number.
  std::string big = "[";
  // Each part is one blank and 63 digits, 64 bytes in all, the longest that is kept whole. Forty
  // are offered so that the parser's own limit ends the text and not the end of the input.
  for (int i = 0; i < 40; ++i) big += " " + std::string(63, '5') + ";";
  const Parsed p = parse(big + "m");
  EXPECT_EQ(p.parser.text().size(), EscapeParser::kMaxTextLength);
}

TEST(EscapeParser, ReadsOneNumber) {
  struct Case {
    const char* parameter;
    std::optional<std::int32_t> number;
  };
  // The entire parameter has to convert: blanks are accepted in front but not behind, $ starts a
  // hex number, and a value outside the signed 32-bit range gives no number. The smallest value is
  // written as a subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {
      {"5", 5},
      {"-5", -5},
      {"+5", 5},
      {"  3", 3},
      {"$10", 16},
      {"$7fffffff", 2147483647},
      {"?1", nullopt},
      {"1;2", nullopt},
      {"3 ", nullopt},
      {"-", nullopt},
      {"$", nullopt},
      {"2147483647", 2147483647},
      {"2147483648", nullopt},
      {"-2147483648", -2147483647 - 1},
  };
  // The sequence is built by hand, so the parser's shortening plays no part here. The extra
  // parentheses keep the macro from splitting its arguments at the comma inside the braces.
  for (const auto& c : cases)
    EXPECT_EQ((EscapeSequence{'C', c.parameter}.number()), c.number) << c.parameter;
}

TEST(EscapeParser, ReadsAPosition) {
  struct Case {
    const char* parameter;
    // Tells the two forms of H apart. Without a ; the single number is reported as the row, yet
    // the command uses it for the column: 5H moves to column 4 and leaves the row alone.
    bool hasSemicolon;
    std::optional<std::int32_t> row, column;
  };
  const Case cases[] = {
      {"5", false, 5, nullopt},
      {"?", false, nullopt, nullopt},
      {"10;5", true, 10, 5},
      {"10;", true, 10, nullopt},
      {";5", true, nullopt, 5},
      {"0;0", true, 0, 0},
      // The column is read from 3;4 with its ; taken out.
      {"2;3;4", true, 2, 34},
      {"2;3;4;5", true, 2, nullopt},
      // A row that is no number leaves the whole text for the column, without its first ;.
      {"-;5", true, nullopt, -5},
      {"$;10", true, nullopt, 16},
      {" ;5", true, nullopt, 5},
      {"?;3;4", true, nullopt, nullopt},
  };
  // Taking out one ; joins the digits on both sides: after the row of 2;3;4 the rest 3;4 becomes
  // 34. With 2;3;4;5 the rest becomes 34;5, which still holds a ; and is no number.
  for (const auto& c : cases) {
    const PositionParameters p = EscapeSequence{'H', c.parameter}.position();
    EXPECT_EQ(p.hasSemicolon, c.hasSemicolon) << c.parameter;
    EXPECT_EQ(p.row, c.row) << c.parameter;
    EXPECT_EQ(p.column, c.column) << c.parameter;
  }
}

TEST(EscapeParser, ReadsColourParameters) {
  using Values = std::vector<std::optional<std::uint8_t>>;
  struct Case {
    const char* parameter;
    Values values;
  };
  // Values wrap to 8 bits, so 287 - 256 = 31 and -1 becomes 255. An empty part has no value but is
  // still counted, which makes a single ; two parameters.
  const Case cases[] = {
      {"1;31", {1, 31}},
      {"256", {0}},
      {"287", {31}},
      {"-1", {255}},
      {"5;?", {5, nullopt}},
      {";", {nullopt, nullopt}},
      {"1;;4", {1, nullopt, 4}},
      {"1;2;3;4;5;6;7;8;9;10;11;12;13;14", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const auto& c : cases) {
    const ColourParameters p = EscapeSequence{'m', c.parameter}.colours();
    EXPECT_EQ(Values(p.values.begin(), p.values.begin() + p.count), c.values) << c.parameter;
  }
}

// What the bounding rules exist for: the bounded text reads exactly as the whole text.
TEST(EscapeParser, BoundedTextReadsLikeTheWholeText) {
  // A fixed seed makes a failing input come back on the next run.
  std::mt19937 random(1);
  // Zeros and semicolons are repeated to make long runs and many parts frequent. The alphabet must
  // stay free of letters, [, CR and ESC: then the H added below is the one byte that ends the
  // sequence, and the whole text is exactly its parameter.
  const std::string alphabet = "0000000001;;;; ?-+$9#";
  for (int i = 0; i < 20000; ++i) {
    std::string whole;
    const int length = int(random() % 400);
    for (int j = 0; j < length; ++j) {
      const char c = alphabet[random() % alphabet.size()];
      // About one character in eight becomes a run of up to 79, long enough to pass both the limit
      // of 16 zeros and that of 64 bytes in a part.
      const int run = random() % 8 == 0 ? int(random() % 80) : 1;
      whole.append(std::size_t(run), c);
    }
    const Parsed p = parse(whole + "H");
    ASSERT_TRUE(p.finished);
    const EscapeSequence bounded = p.parser.sequence();
    const EscapeSequence full{'H', whole};
    ASSERT_LE(p.parser.text().size(), EscapeParser::kMaxTextLength);
    EXPECT_EQ(bounded.hasParameter(), full.hasParameter()) << whole;
    EXPECT_EQ(bounded.number(), full.number()) << whole;
    const PositionParameters bp = bounded.position(), fp = full.position();
    EXPECT_EQ(bp.hasSemicolon, fp.hasSemicolon) << whole;
    EXPECT_EQ(bp.row, fp.row) << whole;
    EXPECT_EQ(bp.column, fp.column) << whole;
    const ColourParameters bc = bounded.colours(), fc = full.colours();
    EXPECT_EQ(bc.count, fc.count) << whole;
    EXPECT_EQ(bc.values, fc.values) << whole;
    // Stops at the first input that differs, so that one broken rule does not print thousands of
    // failures.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tapestra::render
