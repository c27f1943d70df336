// The hold time as text: the CLI shows the session's default through holdSecondsText and reads
// it back through parseHoldSeconds, so every hold must survive the trip in the fewest digits.

#include "session/record_options.h"

#include <gtest/gtest.h>

namespace tapestra::session {
namespace {

TEST(RecordOptions, HoldTextReadsBackAsTheSameHundredths) {
  for (int h = 0; h <= kMaxHoldHundredths; ++h)
    ASSERT_EQ(parseHoldSeconds(holdSecondsText(h)), h) << holdSecondsText(h);
  EXPECT_EQ(holdSecondsText(300), "3");
  EXPECT_EQ(holdSecondsText(250), "2.5");
  EXPECT_EQ(holdSecondsText(205), "2.05");
  EXPECT_EQ(holdSecondsText(5), "0.05");
}

}  // namespace
}  // namespace tapestra::session
