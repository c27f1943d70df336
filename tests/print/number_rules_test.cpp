// The numeric rules under the print dialog: the 6-byte real, float texts both ways, and the
// trapping extended arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/float_text.h"
#include "platform/real48.h"
#include "print/extended_math.h"
#include "print/print_error.h"

namespace tapestra {
namespace {

using print::PrintError;

long double pow2(int e) {
  return std::ldexp(1.0L, e);
}

TEST(Real48, StoresFortySignificantBitsRoundingHalvesAwayFromZero) {
  struct Case {
    long double in;
    long double stored;
  };
  // At 1 the last of forty bits is worth 2^-39, since the leading one counts as a bit; the cases
  // near 1 are built from that unit and its half, 2^-40. The input just below the half needs 63
  // significant bits in a long double.
  const Case cases[] = {
      {1.25L, 1.25L},
      {-2.25L, -2.25L},
      {1 + pow2(-39), 1 + pow2(-39)},        // the last stored bit
      {1 + pow2(-40), 1 + pow2(-39)},        // exactly half a unit rounds up
      {1 + pow2(-40) - pow2(-62), 1.0L},     // just below half rounds down
      {-(1 + pow2(-40)), -(1 + pow2(-39))},  // away from zero when negative
      {2 - pow2(-41), 2.0L},                 // the carry moves into the exponent
      {pow2(-128), pow2(-128)},              // smallest stored magnitude
      {pow2(-128) * 0.999L, 0.0L},           // below it: zero
      {-pow2(-129), 0.0L},
      {0.0L, 0.0L},
  };
  for (const Case& c : cases) {
    const auto r = Real48::fromExtended(c.in);
    ASSERT_TRUE(r.has_value()) << double(c.in);
    EXPECT_EQ(r->toExtended(), c.stored) << double(c.in);
  }
  // 1/3 = 0.0101...b: the 40 kept bits are followed by a remainder of 2/3 of a unit: up.
  const long double third = Real48::fromExtended(1.0L / 3)->toExtended();
  // 2^41 / 3 is 733007751850.67, rounded up to 733007751851. That number has exactly 40 bits, and
  // the power of two scales it back to about 1/3.
  EXPECT_EQ(third, std::ldexp(static_cast<long double>((1ULL << 41) / 3 + 1), -41));
}

TEST(Real48, OverflowsAboveExponent255) {
  EXPECT_TRUE(Real48::fromExtended(Real48::maxValue()).has_value());
  EXPECT_NEAR(double(Real48::maxValue()), 1.7014118346e38, 1e29);
  EXPECT_FALSE(Real48::fromExtended(pow2(127)).has_value());
  EXPECT_FALSE(Real48::fromExtended(-pow2(127)).has_value());
  // Rounds up past the largest value.
  EXPECT_FALSE(Real48::fromExtended(pow2(127) - pow2(86)).has_value());
  // Near the top one unit is 2^87 and the largest value 2^127 - 2^87. Subtracting 2^86 from 2^127
  // lands exactly on the half and rounds up out of range; 2^70 less falls below the half and
  // rounds down to the largest value.
  EXPECT_TRUE(Real48::fromExtended(pow2(127) - pow2(86) - pow2(70)).has_value());
  EXPECT_FALSE(Real48::fromExtended(NAN).has_value());
}

TEST(Real48, ByteLayout) {
  using B = std::array<std::uint8_t, 6>;
  // Byte 0 is the exponent with 129 added, so 1.0 has 0x81. The fraction follows, lowest byte
  // first, without its leading one, and the top bit of the last byte is the sign: -1.5 gives 0x80
  // for the sign plus 0x40 for the half.
  EXPECT_EQ(Real48::fromExtended(1.0L)->bytes(), (B{0x81, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Real48::fromExtended(-1.5L)->bytes(), (B{0x81, 0, 0, 0, 0, 0xC0}));
  EXPECT_EQ(Real48::fromExtended(0.0L)->bytes(), (B{0, 0, 0, 0, 0, 0}));
  const Real48 r = *Real48::fromExtended(1 + pow2(-39));
  EXPECT_EQ(r.bytes(), (B{0x81, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Real48::fromBytes(r.bytes()), r);
  // An exponent byte of 0 means zero, whatever the other bytes hold.
  EXPECT_EQ(Real48::fromBytes(B{0, 1, 2, 3, 4, 0xFF}).toExtended(), 0.0L);
}

TEST(FloatText, ShortestGeneralFormWithFifteenDigits) {
  struct Case {
    long double value;
    const char* text;
  };
  // The form changes at both ends: plain digits from 0.0001 up to below 1E15, an exponent outside.
  // Rounding to 15 digits comes before that choice, and minus zero loses its sign.
  const Case cases[] = {
      {2, "2"},
      {1.25L, "1.25"},
      {-1.875L, "-1.875"},
      {0.0001L, "0.0001"},
      {0.00009L, "9E-5"},
      {1.5e-10L, "1.5E-10"},
      {1.0L / 3, "0.333333333333333"},
      {2.0L / 3, "0.666666666666667"},
      {999999999999999.0L, "999999999999999"},
      {1e15L, "1E15"},
      {9999999999999999.0L, "1E16"},  // rounds to 15 digits first
      {123456789012345678.0L, "1.23456789012346E17"},
      {-6.25e38L, "-6.25E38"},
      {0, "0"},
      {-0.0L, "0"},
      {12700, "12700"},
  };
  for (const Case& c : cases) EXPECT_EQ(floatToText(c.value), c.text) << double(c.value);
  EXPECT_EQ(floatToText(1.25L, ","), "1,25");
  EXPECT_EQ(floatToText(1.5e-10L, ","), "1,5E-10");
  // A separator may take several bytes. The expected literal is split because the hex escape would
  // otherwise swallow the 5 as another digit.
  EXPECT_EQ(floatToText(0.5L, "\xD9\xAB"),
            "0\xD9\xAB"
            "5");
  // A separator that would make the text unreadable falls back to the point.
  EXPECT_EQ(floatToText(0.5L, "-"), "0.5");
}

TEST(FloatText, ReadsTheSameNotationOnly) {
  struct Case {
    const char* text;
    const char* separator;
    bool ok;
    long double value;
  };
  // Spaces around the number are skipped but a tab is not, digits may be missing on one side of
  // the separator, and only the given separator counts. Underflow gives 0 while overflow gives no
  // value.
  const Case cases[] = {
      {"3", ".", true, 3},          {"  1.5  ", ".", true, 1.5L}, {"+1.5", ".", true, 1.5L},
      {"-.5", ".", true, -0.5L},    {"5.", ".", true, 5},         {"1e3", ".", true, 1000},
      {"2.5E-1", ".", true, 0.25L}, {"1E+3", ".", true, 1000},    {"2,5", ",", true, 2.5L},
      {"1E-5000", ".", true, 0},  // underflow reads as what it is
      {"", ".", false, 0},          {" ", ".", false, 0},         {"-", ".", false, 0},
      {".", ".", false, 0},         {"abc", ".", false, 0},       {"1.2.3", ".", false, 0},
      {"1e", ".", false, 0},        {"1e+", ".", false, 0},       {"1 2", ".", false, 0},
      {"2,5", ".", false, 0},                                   // separator of another locale
      {"2.5", ",", false, 0},       {"1E5000", ".", false, 0},  // beyond the extended range
      {"0x10", ".", false, 0},      {"inf", ".", false, 0},       {"nan", ".", false, 0},
      {"\t1", ".", false, 0},       {"--1", ".", false, 0},
  };
  for (const Case& c : cases) {
    const auto v = textToFloat(c.text, c.separator);
    EXPECT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
    if (v && c.ok) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
  // Reading in extended precision, not double.
  EXPECT_EQ(*textToFloat("0.1"), 0.1L);
  // Every text written can be read back to the value printed.
  for (long double v : {1.0L / 3, 1.11111111111131L, 9e-5L, 4.2e300L}) {
    // The texts are compared, not the numbers: 1/3 is written with 15 digits, and reading those
    // gives a slightly different value.
    EXPECT_EQ(floatToText(*textToFloat(floatToText(v, ","), ","), ","), floatToText(v, ","));
  }
}

TEST(ExtendedMath, TrapsAndRoundings) {
  const auto expectError = [](auto f, const std::string& message) {
    try {
      f();
      ADD_FAILURE() << "no error, expected " << message;
    } catch (const PrintError& e) {
      EXPECT_EQ(e.what(), message);
    }
  };
  // A zero divisor has two outcomes: 1 / 0 and -2 / 0 are division by zero, 0 / 0 is an invalid
  // operation.
  expectError([] { print::divide(1, 0); }, "Fließkommadivision durch Null");
  expectError([] { print::divide(-2, 0); }, "Fließkommadivision durch Null");
  expectError([] { print::divide(0, 0); }, "Ungültige Gleitkommaoperation");
  expectError([] { print::multiply(1e4000L, 1e4000L); }, "Überlauf bei Fließkommaoperation");
  expectError([] { print::roundToInt64(1e19L); }, "Ungültige Gleitkommaoperation");
  // 1e39 is small for extended but above the largest single, about 3.4e38, and the largest Real48,
  // about 1.7e38. Values too large for an integer type count as an invalid operation instead.
  expectError([] { print::toSingle(1e39L); }, "Überlauf bei Fließkommaoperation");
  expectError([] { print::toReal48(1e39L); }, "Überlauf bei Fließkommaoperation");
  expectError([] { print::toInt32(1LL << 31); }, "Ungültige Gleitkommaoperation");
  expectError([] { print::integerValue("1.5"); }, "'1.5' ist kein gültiger Integerwert");
  expectError([] { print::integerValue(""); }, "'' ist kein gültiger Integerwert");

  struct RoundCase {
    long double in;
    long long rounded;
    long long truncated;
  };
  // Rounding sends halves to the even neighbour, unlike Real48: 2.5 gives 2, 3.5 gives 4 and 337.5
  // gives 338. Truncation goes toward zero, so -2.5 gives -2 and -0.7 gives 0.
  const RoundCase rounds[] = {{2.5L, 2, 2},       {3.5L, 4, 3},        {-2.5L, -2, -2},
                              {337.5L, 338, 337}, {557.14L, 557, 557}, {-0.7L, -1, 0},
                              {4.9999999L, 5, 4}};
  for (const RoundCase& c : rounds) {
    EXPECT_EQ(print::roundToInt64(c.in), c.rounded) << double(c.in);
    EXPECT_EQ(print::truncToInt64(c.in), c.truncated) << double(c.in);
  }
}

}  // namespace
}  // namespace tapestra
