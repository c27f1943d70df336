/*
 * Runs strToInt over a table of texts; an empty optional means the text is refused. Leading
 * spaces, one sign and $ for hexadecimal are allowed, nothing may follow the digits, and the value
 * must fit 32 signed bits.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/str_to_int.h"

namespace tapestra {
namespace {

TEST(StrToInt, TableOfTexts) {
  const std::optional<std::int32_t> no;
  // $80000000 is refused rather than read as a negative number.
  struct Case {
    std::string text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"   42", 42},
      {"+7", 7},
      {"-7", -7},
      {" -0012", -12},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$7FFFFFFF", 2147483647},
      {"2147483648", no},
      {"-2147483649", no},
      {"99999999999999999999", no},
      {"$80000000", no},
      {"", no},
      {"+", no},
      {"-", no},
      {" ", no},
      {"1 ", no},
      {"1a", no},
      {"$", no},
      {"$g", no},
      {"0x10", no},
      {"+-1", no},
      {"\t1", no},
  };
  for (const Case& c : cases) EXPECT_EQ(strToInt(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tapestra
