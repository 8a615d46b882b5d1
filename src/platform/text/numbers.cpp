// Printed numbers (PRINT and STR$ forms), integer conversions and print zones.
#include "platform/text/numbers.h"

#include <charconv>
#include <cmath>

#include "platform/errors.h"

namespace tavi {

std::string formatInteger(long long value) {
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char buf[24];
  buf[0] = value < 0 ? '-' : ' ';
  char* end = std::to_chars(buf + 1, buf + sizeof buf - 1, magnitude).ptr;
  *end++ = ' ';
  return std::string(buf, end);
}

namespace {

// The float's seven significant digits, correctly rounded (ties to even), trailing zeros
// dropped, and the power of ten of the first digit. `value` is finite and not zero.
struct SignificantDigits {
  char digits[7];
  int count;
  int exponent;
};

SignificantDigits sevenDigits(float value) {
  // Every float is exactly a double, and the library's conversion with a precision rounds the
  // exact binary value, ties to even: "d.dddddde+XX".
  char sci[32];
  const char* sciEnd =
      std::to_chars(sci, sci + sizeof sci, std::fabs(static_cast<double>(value)),
                    std::chars_format::scientific, 6)
          .ptr;
  SignificantDigits d{};
  d.digits[0] = sci[0];
  for (int i = 1; i < 7; ++i) d.digits[i] = sci[i + 1];
  d.count = 7;
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  std::from_chars(sci[9] == '+' ? sci + 10 : sci + 9, sciEnd, d.exponent);
  return d;
}

// The sign position, the digits in positional notation, the trailing blank. At most 45 zeros
// come between the point and the digits of a float, and 38 after the digits before the point.
std::string positional(bool negative, const SignificantDigits& d) {
  char out[64];
  char* p = out;
  *p++ = negative ? '-' : ' ';
  if (d.exponent < 0) {
    *p++ = '.';
    for (int i = -1; i > d.exponent; --i) *p++ = '0';
    for (int i = 0; i < d.count; ++i) *p++ = d.digits[i];
  } else {
    for (int i = 0; i <= d.exponent; ++i) *p++ = i < d.count ? d.digits[i] : '0';
    if (d.count > d.exponent + 1) {
      *p++ = '.';
      for (int i = d.exponent + 1; i < d.count; ++i) *p++ = d.digits[i];
    }
  }
  *p++ = ' ';
  return std::string(out, p);
}

}  // namespace

std::string formatSingle(float value) {
  if (std::isnan(value)) return " NaN ";
  if (std::isinf(value)) return value < 0 ? "-Inf " : " Inf ";
  if (value == 0) return " 0 ";

  const SignificantDigits d = sevenDigits(value);
  const int placesAfterPoint = d.count - 1 - d.exponent;
  if (d.exponent <= 6 && placesAfterPoint <= 7) return positional(value < 0, d);

  char out[24];
  char* p = out;
  *p++ = value < 0 ? '-' : ' ';
  *p++ = d.digits[0];
  if (d.count > 1) {
    *p++ = '.';
    for (int i = 1; i < d.count; ++i) *p++ = d.digits[i];
  }
  *p++ = 'E';
  *p++ = d.exponent < 0 ? '-' : '+';
  const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;  // at most 45 for a float
  *p++ = static_cast<char>('0' + magnitude / 10);
  *p++ = static_cast<char>('0' + magnitude % 10);
  *p++ = ' ';
  return std::string(out, p);
}

std::string formatPlainSingle(float value) {
  if (std::isnan(value) || std::isinf(value) || value == 0) return formatSingle(value);
  return positional(value < 0, sevenDigits(value));
}

double roundHalfEven(double value) {
  const double nearest = std::round(value);  // halves away from zero
  // nearest - value is exact here, so a half is seen exactly.
  if (std::fabs(nearest - value) == 0.5) return 2.0 * std::round(value / 2.0);
  return nearest;
}

namespace {

// Stores `rounded` when it lies in [low, high]; NaN fails every comparison and so overflows.
template <typename Int>
ErrorNumber storeInRange(double rounded, double low, double high, Int& out) {
  if (!(rounded >= low && rounded <= high)) return kOverflow;
  out = static_cast<Int>(rounded);
  return kNoError;
}

}  // namespace

ErrorNumber roundToInt16(double value, int16_t& out) {
  return storeInRange(roundHalfEven(value), -32768.0, 32767.0, out);
}

ErrorNumber floorToInt16(double value, int16_t& out) {
  return storeInRange(std::floor(value), -32768.0, 32767.0, out);
}

ErrorNumber roundToInt32(double value, int32_t& out) {
  return storeInRange(roundHalfEven(value), -2147483648.0, 2147483647.0, out);
}

int nextPrintZone(int column) { return ((column - 1) / 14 + 1) * 14 + 1; }

}  // namespace tavi
