/*
 * Checks number printing, number reading and rounding against tables of exact expected results.
 * Printing covers a free form with a sign place and a trailing blank, a form without exponents,
 * and fields given by a mask. Reading comes in a lenient form that takes what it can and a strict
 * one that judges the whole text. Random bit patterns back up the tables for single values.
 */
#include "platform/text/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace tavi {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// LLONG_MIN is there because its magnitude does not fit a long long, so a plain negation before
// printing would overflow.
TEST(NumbersInteger, SignAllDigitsTrailingBlank) {
  const struct { long long value; const char* text; } cases[] = {
      {31, " 31 "}, {-5, "-5 "}, {0, " 0 "}, {32767, " 32767 "}, {-32768, "-32768 "},
      {LLONG_MAX, " 9223372036854775807 "}, {LLONG_MIN, "-9223372036854775808 "},
  };
  for (const auto& c : cases) EXPECT_EQ(formatInteger(c.value), c.text) << c.value;
}

TEST(NumbersSingle, FormsAndBoundaries) {
  // Seven significant digits are kept, and the notation follows from the places they need.
  // 0.0012345 needs seven places after the point and stays fixed; 0.001234567 would need nine and
  // gets an exponent. 12345665 lies exactly between 1.234566E+07 and 1.234567E+07 and goes to the
  // even 6, while 12345675 goes up to the even 8. Negative zero prints without a minus.
  const struct { float value; const char* text; } cases[] = {
      // no zero before the point, no trailing zeros
      {0.5f, " .5 "}, {3.996f, " 3.996 "}, {-48.5f, "-48.5 "}, {0.25f, " .25 "}, {1.0f, " 1 "},
      {-1.0f, "-1 "}, {100.0f, " 100 "}, {123.4567f, " 123.4567 "}, {2.0023192f, " 2.002319 "},
      {0.1f, " .1 "}, {1.0f / 3, " .3333333 "}, {2.0f / 3, " .6666667 "}, {-1.0f / 3, "-.3333333 "},
      {0.0f, " 0 "}, {-0.0f, " 0 "},
      // seven places after the point at most
      {1e-7f, " .0000001 "}, {-1e-7f, "-.0000001 "}, {1e-6f, " .000001 "}, {1e-8f, " 1E-08 "},
      {1.5e-7f, " 1.5E-07 "}, {0.0012345f, " .0012345 "}, {0.001234567f, " 1.234567E-03 "},
      {0.01234567f, " 1.234567E-02 "}, {0.1234567f, " .1234567 "}, {9.999999e-8f, " 9.999999E-08 "},
      // the float 1E-08 lies below 1E-08 and 0.01 below 0.01: they round up to one digit
      {std::nextafter(1e-7f, 0.0f), " 9.999999E-08 "}, {std::nextafter(0.1f, 0.0f), " 9.999999E-02 "},
      {0.01f, " .01 "}, {std::nextafter(1e-8f, 0.0f), " 9.999999E-09 "},
      // seven places before the point at most
      {1234567.0f, " 1234567 "}, {-1234567.0f, "-1234567 "}, {9999999.0f, " 9999999 "},
      {1e7f, " 1E+07 "}, {-1e7f, "-1E+07 "}, {12345678.0f, " 1.234568E+07 "}, {1e6f, " 1000000 "},
      {16777216.0f, " 1.677722E+07 "},
      // 9999999.5 is no float: the literal is the float 1E+07
      {9999999.5f, " 1E+07 "},
      // rounding up across 1E+06 stays fixed; just below rounds to seven digits
      {999999.96875f, " 1000000 "}, {std::nextafter(1e6f, 0.0f), " 999999.9 "},
      // exact ties at the seventh digit go to the even digit
      {12345665.0f, " 1.234566E+07 "}, {12345675.0f, " 1.234568E+07 "}, {1234566.5f, " 1234566 "},
      {1234567.5f, " 1234568 "}, {-1234566.5f, "-1234566 "},
      // range ends
      {FLT_MAX, " 3.402823E+38 "}, {-FLT_MAX, "-3.402823E+38 "}, {FLT_MIN, " 1.175494E-38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
      {std::nextafter(FLT_MIN, 0.0f), " 1.175494E-38 "},
      // never made by the system
      {std::numeric_limits<float>::quiet_NaN(), " NaN "},
      {std::numeric_limits<float>::infinity(), " Inf "},
      {-std::numeric_limits<float>::infinity(), "-Inf "},
  };
  for (const auto& c : cases) EXPECT_EQ(formatSingle(c.value), c.text) << std::hexfloat << c.value;
}

// Over floats of every magnitude: the printed value is the float correctly rounded to seven
// digits (checked against the C library's exact conversion), in the right notation.
TEST(NumbersSingle, RandomFloatsRoundCorrectly) {
  std::mt19937 random(20240229);
  for (int n = 0; n < 200000; ++n) {
    // Random bits rather than random values spread the samples over the whole range of exponents
    // and both signs. NaN, infinity and zero are left out below, as they have no digits to round.
    const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (!std::isfinite(value) || value == 0) continue;
    const std::string text = formatSingle(value);
    ASSERT_EQ(text.back(), ' ') << text;
    ASSERT_EQ(text[0], value < 0 ? '-' : ' ') << text;
    char reference[32];
    // One digit before the point and six after it make seven. Widening a float to double is exact,
    // so the reference is rounded once. Without the sign, each digit has a fixed index in the
    // text.
    std::snprintf(reference, sizeof reference, "%.6e", std::fabs(static_cast<double>(value)));
    ASSERT_EQ(std::fabs(std::strtod(text.c_str(), nullptr)), std::strtod(reference, nullptr))
        << text << " for " << reference;
    // The rule: fixed while the rounded digits need at most seven places on either side.
    const int exponent = std::atoi(std::strchr(reference, 'e') + 1);
    // The point takes one place, so the index of the last nonzero digit equals the number of
    // significant digits: in 1.500000 the 5 is at index 2 and two digits count.
    int significant = 7;
    while (significant > 1 && reference[significant] == '0') --significant;  // "d.dddddd"
    // Places after the point are significant - 1 - exponent. 1.234500e-03 has five digits and
    // needs 5 - 1 + 3 = 7, so it is fixed; 1.234567e-03 needs 9. An exponent up to 6 means at most
    // seven digits before the point.
    const bool fixed = exponent <= 6 && significant - 1 - exponent <= 7;
    ASSERT_EQ(text.find('E') == std::string::npos, fixed) << text;
    if (fixed && exponent < 0) {
      ASSERT_EQ(text[1], '.') << text;  // no zero before the point
    }
  }
}

// The plotter's real items: the same seven digits, never an exponent.
TEST(NumbersPlainSingle, AllDigitsWithoutExponent) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.5f, " .5 "},
      {-48.5f, "-48.5 "},
      {0.0f, " 0 "},
      {614.4f, " 614.4 "},
      {1e7f, " 10000000 "},
      {-1e7f, "-10000000 "},
      {12345678.0f, " 12345680 "},
      {12345665.0f, " 12345660 "},
      {FLT_MAX, " 340282300000000000000000000000000000000 "},
      {1e-8f, " .00000001 "},
      {0.001234567f, " .001234567 "},
      {-0.01234567f, "-.01234567 "},
      {1.5e-9f, " .0000000015 "},
      {std::nextafter(0.1f, 0.0f), " .09999999 "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatPlainSingle(c.value), c.text) << std::hexfloat << c.value;
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    const std::string plain = formatPlainSingle(value);
    ASSERT_EQ(plain.find('E'), std::string::npos) << plain;
    // formatSingle is checked against the C library above, so agreeing with it carries that check
    // over to the plain form.
    ASSERT_EQ(std::strtod(plain.c_str(), nullptr),
              std::strtod(formatSingle(value).c_str(), nullptr))
        << plain;
  }
}

TEST(NumbersUsing, Masks) {
  // Each # before the point is a place that a minus sign also uses; a number needing more places
  // is printed in full behind a %, like -12345678 in eight places. Exact halves go away from zero,
  // so 2.5 gives 3 here, unlike the ties in formatSingle. The stored binary value decides: 2.675
  // is stored just below that decimal and gives 2.67. A tight field drops the zero before the
  // point, so -0.5 in #.## is -.50.
  const struct { const char* mask; double value; const char* text; } cases[] = {
      // point indexes
      {"########", 0, "       0"}, {"########", 12345, "   12345"}, {"########", -12345, "  -12345"},
      {"########", 2.5, "       3"}, {"########", -2.5, "      -3"}, {"########", 0.49, "       0"},
      {"########", 12345678, "12345678"}, {"########", -12345678, "%-12345678"},
      {"########", 123456789, "%123456789"}, {"########", 99999999.5, "%100000000"},
      // g-values
      {"##.#####", 0.5, " 0.50000"}, {"##.#####", -0.060489, "-0.06049"}, {"##.#####", 2.0023, " 2.00230"},
      {"##.#####", 0, " 0.00000"}, {"##.#####", -9.5, "-9.50000"}, {"##.#####", -12.5, "%-12.50000"},
      {"##.#####", 99.999996, "%100.00000"}, {"##.#####", 0.000004, " 0.00000"},
      {"##.#####", -0.000004, "-0.00000"}, {"##.#####", 0.015625, " 0.01563"},
      {"##.#####", -0.015625, "-0.01563"}, {"##.#####", 2.0023192f, " 2.00232"},
      // fields in gauss
      {"#####.##", 1234.5, " 1234.50"}, {"#####.##", 12345.678, "12345.68"},
      {"#####.##", -1234.567, "-1234.57"}, {"#####.##", 123456.7, "%123456.70"},
      {"#####.##", -12345.6, "%-12345.60"}, {"#####.##", 0, "    0.00"},
      {"#####.##", 3350.125, " 3350.13"}, {"#####.##", -3350.125, "-3350.13"},
      {"#####.##", 0.005, "    0.01"}, {"#####.##", 3349.994f, " 3349.99"},
      // samples
      {"######", 32767, " 32767"}, {"######", -32768, "-32768"}, {"######", 0, "     0"},
      {"######", 1234567, "%1234567"}, {"######", -123456, "%-123456"}, {"######", 0.5, "     1"},
      {"######", -0.5, "    -1"}, {"######", 1.5, "     2"}, {"######", 2.5, "     3"},
      // exponent field
      {"#.##^^^^", 12500, "1.25E+04"}, {"#.##^^^^", 12550, "1.26E+04"}, {"#.##^^^^", -12500, "-.13E+05"},
      {"#.##^^^^", 0, "0.00E+00"}, {"#.##^^^^", 1, "1.00E+00"}, {"#.##^^^^", 9.996, "1.00E+01"},
      {"#.##^^^^", 9.995, "9.99E+00"}, {"#.##^^^^", 0.00012345, "1.23E-04"},
      {"#.##^^^^", 1e-10, "1.00E-10"}, {"#.##^^^^", 3.4e38, "3.40E+38"},
      {"#.##^^^^", 1e100, "%1.00E+100"}, {"#.##^^^^", 1e-300, "%1.00E-300"},
      {"##.##^^^^", 234.56, " 2.35E+02"}, {"##.##^^^^", -234.56, "-2.35E+02"},
      {"##.##^^^^", 0, " 0.00E+00"}, {".##^^^^", 12500, ".13E+05"}, {"#.##^^^^^", 12500, "1.25E+004"},
      // other masks: rounding of the stored binary value, the zero before the point, overflow
      {"##.##", 123.456, "%123.46"}, {"##.##", 0.69, " 0.69"}, {".##", 0.999, "%1.00"},
      {".##", 0.5, ".50"}, {"#.##", -0.5, "-.50"}, {"#.##", -1.5, "%-1.50"}, {"#.##", 2.675, "2.67"},
      {"#.##", 2.675f, "2.67"}, {"#.##", 0.125, "0.13"}, {"##.##", -0.001, "-0.00"},
      {"###.", 5, "  5."}, {"###.####", 33.333333, " 33.3333"}, {"##", 1e20, "%100000000000000000000"},
      // text around the field
      {"Diff= ##.## mT", 1.5, "Diff=  1.50 mT"}, {"x=######;", 5, "x=     5;"}, {"abc", 1.5, "abc 1.5 "},
      {"##.##", kNaN, "%NaN"}, {"##.##", kInf, "%Inf"}, {"[#.##^^^^]", -kInf, "[%-Inf]"},
  };
  // In #.##^^^^ a minus takes the one place before the point, so -12500 becomes -.125E+05 and
  // rounds to -.13E+05. Four carets hold E, a sign and two digits, so 1E+100 overflows; a fifth
  // caret adds a digit. A mask without a field is printed as text, followed by the number in free
  // form.
  for (const auto& c : cases)
    EXPECT_EQ(formatUsing(c.mask, c.value), c.text) << c.mask << " with " << c.value;
}

TEST(NumbersReading, NumericValue) {
  // Reading stops at the first character that cannot continue the number and keeps what came
  // before, or 0. &H values that fit 16 bits are taken as signed 16-bit numbers, so &HFFFF is -1
  // but &H10000 is 65536; wider ones are signed 32-bit, and nine hex digits give 0. A bare & means
  // octal, so &18 reads 1 and stops at the 8. Too large a decimal becomes DBL_MAX.
  const struct { const char* text; double value; } cases[] = {
      {"abc", 0}, {"12abc", 12}, {" -1.5e3x", -1500}, {"1e30", 1e30}, {".", 0}, {"", 0}, {"   ", 0},
      {"-", 0}, {"+5", 5}, {"-.5", -0.5}, {".5", 0.5}, {"5.", 5}, {"\t7", 7}, {"0.1", 0.1},
      {"1.5D3", 1500}, {"1.5d-3", 0.0015}, {"2E+2", 200}, {"1e", 1}, {"1e+", 1}, {"1.2.3", 1.2},
      {"12,5", 12}, {"1 2", 1}, {"- 5", 0}, {"007", 7},
      {"&H10", 16}, {"&h1f", 31}, {"&HFFFF", -1}, {"&H8000", -32768}, {"&H7FFF", 32767},
      {"&H10000", 65536}, {"&HFFFFFFFF", -1}, {"-&H10", -16}, {"&O17", 15}, {"&17", 15},
      {"&18", 1}, {"&H", 0}, {"&H123456789", 0}, {"&", 0},
      {"1e400", DBL_MAX}, {"-1e400", -DBL_MAX}, {"1e-400", 0}, {"0.0000001e-320", 0},
      {"1e99999999999", DBL_MAX}, {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const auto& c : cases) EXPECT_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumbersReading, NumericAnswer) {
  // The whole text must be a number here, apart from blanks around it, and an empty answer counts
  // as 0. The limit is the single range although the value stays a double: 3.4028235e38 passes and
  // 3.4028236e38 does not, while 1e-50 is kept as it is.
  const struct { const char* text; NumericAnswer result; double value; } cases[] = {
      {"", NumericAnswer::kNumber, 0}, {"   ", NumericAnswer::kNumber, 0},
      {" 12 ", NumericAnswer::kNumber, 12}, {"-1.5e3", NumericAnswer::kNumber, -1500},
      {"+.5", NumericAnswer::kNumber, 0.5}, {"1D2", NumericAnswer::kNumber, 100},
      {"&H10", NumericAnswer::kNumber, 16}, {"1e-50", NumericAnswer::kNumber, 1e-50},
      {"1e38", NumericAnswer::kNumber, 1e38}, {"3.4028235e38", NumericAnswer::kNumber, 3.4028235e38},
      {"12abc", NumericAnswer::kNotANumber, 0}, {"abc", NumericAnswer::kNotANumber, 0},
      {"1,2", NumericAnswer::kNotANumber, 0}, {"1 2", NumericAnswer::kNotANumber, 0},
      {".", NumericAnswer::kNotANumber, 0}, {"-", NumericAnswer::kNotANumber, 0},
      {"1e", NumericAnswer::kNotANumber, 0}, {"&H", NumericAnswer::kNotANumber, 0},
      {"1e39", NumericAnswer::kOverflow, 0}, {"-1e39", NumericAnswer::kOverflow, 0},
      {"3.4028236e38", NumericAnswer::kOverflow, 0}, {"1e400", NumericAnswer::kOverflow, 0},
      {"&H123456789", NumericAnswer::kOverflow, 0},
  };
  for (const auto& c : cases) {
    // -7 is no expected value, so finding it afterwards shows that a refused answer leaves the
    // variable alone.
    double value = -7;
    EXPECT_EQ(checkNumericAnswer(c.text, value), c.result) << '"' << c.text << '"';
    EXPECT_EQ(value, c.result == NumericAnswer::kNumber ? c.value : -7) << '"' << c.text << '"';
    double parsed = -7;
    EXPECT_EQ(parseNumericAnswer(c.text, parsed), c.result == NumericAnswer::kNumber) << c.text;
  }
}

TEST(NumbersRounding, HalfEven) {
  // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and taking the floor would
  // give 1. 4503599627370495.5 lies just below 2^52, from where on doubles have no fraction.
  const struct { double value, rounded; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999999999999996, 2},
      {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {0.5000000000000001, 1},
      {4503599627370495.5, 4503599627370496}, {4503599627370497.0, 4503599627370497}, {1e300, 1e300},
      {kInf, kInf}, {-kInf, -kInf},
  };
  for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
  EXPECT_TRUE(std::isnan(roundHalfEven(kNaN)));
}

TEST(NumbersRounding, SixteenBitConversions) {
  constexpr int kOverflowed = 6;
  // The range is judged after rounding. 32767.5 goes to the even 32768 and overflows, while
  // -32768.5 goes to the even -32768 and fits.
  const struct { double value; int error; int16_t nearest; } nearest[] = {
      {32767.4, 0, 32767}, {32767.5, kOverflowed, 0}, {32766.5, 0, 32766}, {-32768.4, 0, -32768},
      {-32768.5, 0, -32768}, {-32768.6, kOverflowed, 0}, {0.5, 0, 0}, {1.5, 0, 2}, {-2.5, 0, -2},
      {kNaN, kOverflowed, 0}, {kInf, kOverflowed, 0}, {-kInf, kOverflowed, 0}, {1e300, kOverflowed, 0},
  };
  for (const auto& c : nearest) {
    int16_t out = 1234;
    EXPECT_EQ(roundToInt16(c.value, out), c.error) << c.value;
    EXPECT_EQ(out, c.error ? 1234 : c.nearest) << c.value;
  }
  // The floor goes down, not towards zero: -0.5 gives -1, and -32768.1 gives -32769, which no
  // longer fits.
  const struct { double value; int error; int16_t floor; } floors[] = {
      {32767.9, 0, 32767}, {32768, kOverflowed, 0}, {-32768, 0, -32768}, {-32768.1, kOverflowed, 0},
      {-0.5, 0, -1}, {2.7, 0, 2}, {-2.7, 0, -3}, {kNaN, kOverflowed, 0}, {-kInf, kOverflowed, 0},
  };
  for (const auto& c : floors) {
    int16_t out = 1234;
    EXPECT_EQ(floorToInt16(c.value, out), c.error) << c.value;
    EXPECT_EQ(out, c.error ? 1234 : c.floor) << c.value;
  }
}

TEST(NumbersRounding, ThirtyTwoBitConversion) {
  const struct { double value; int error; int32_t nearest; } cases[] = {
      {2147483647.4, 0, 2147483647}, {2147483647.5, 6, 0}, {2147483646.5, 0, 2147483646},
      {-2147483648.5, 0, INT32_MIN}, {-2147483648.6, 6, 0}, {1e10, 6, 0}, {kNaN, 6, 0}, {kInf, 6, 0},
      {-70000.5, 0, -70000},
  };
  for (const auto& c : cases) {
    int32_t out = 1234;
    EXPECT_EQ(roundToInt32(c.value, out), c.error) << c.value;
    EXPECT_EQ(out, c.error ? 1234 : c.nearest) << c.value;
  }
}

TEST(NumbersPrintZones, NextZoneStrictlyAfter) {
  // Zones start at 1, 15, 29 and so on, 14 columns apart. Column 15 is itself a start and still
  // moves on to 29. From 71 the result is 85, beyond an 80-column line, so the caller has to
  // handle the line's end.
  const struct { int column, zone; } cases[] = {{1, 15}, {14, 15}, {15, 29}, {28, 29}, {29, 43}, {71, 85}};
  for (const auto& c : cases) EXPECT_EQ(nextPrintZone(c.column), c.zone) << c.column;
}

}  // namespace
}  // namespace tavi
