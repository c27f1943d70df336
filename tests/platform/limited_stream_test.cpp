// A limited stream reads the first part of another stream, from where that stream stood.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stream.h"

namespace tapestra {
namespace {

TEST(LimitedStream, EndsAtItsLimit) {
  const std::string text = "0123456789";
  MemoryStream inner(std::vector<std::uint8_t>(text.begin(), text.end()));
  inner.seek(2);
  LimitedStream s(inner, 5);
  EXPECT_EQ(s.size(), 5);
  char buf[16] = {};
  EXPECT_EQ(s.read(buf, sizeof buf), 5u);
  EXPECT_EQ(std::string(buf, 5), "23456");
  EXPECT_EQ(s.read(buf, sizeof buf), 0u);
  EXPECT_EQ(s.readByte(), -1);

  s.seek(3);
  EXPECT_EQ(s.readByte(), '5');
  s.seek(40);  // past the limit: the end, not the bytes beyond it
  EXPECT_EQ(s.read(buf, sizeof buf), 0u);
  EXPECT_THROW(s.write("x", 1), StreamError);

  // A limit past the inner stream's end gives what is there.
  inner.seek(8);
  LimitedStream longer(inner, 100);
  EXPECT_EQ(longer.size(), 2);
  EXPECT_EQ(longer.read(buf, sizeof buf), 2u);
}

}  // namespace
}  // namespace tapestra
