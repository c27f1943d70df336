// The slow-down field's texts as the number of units the playback waits.

#include "session/slow_down.h"

#include <gtest/gtest.h>

#include <optional>

namespace tapestra::session {
namespace {

TEST(SlowDown, EveryTextTheFieldCanHoldHasItsValue) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"4", 4},
      {"10000", 10000},
      {"+7", 7},
      {"  12", 12},  // leading blanks are read over
      {"$1F", 31},   // the platform's hexadecimal form
      {"2147483647", 2147483647},
      // While the field is being edited: a minus sign typed first means no delay.
      {"-1", std::nullopt},
      {"-30", std::nullopt},
      {"-2147483648", std::nullopt},
      // What is no number counts as 0, which still waits one unit.
      {"", 0},
      {"-", 0},
      {"abc", 0},
      {"12 ", 0},
      {"1.5", 0},
      {"2147483648", 0},
      {"-2147483649", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parseSlowDown(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tapestra::session
