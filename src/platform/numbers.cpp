// Printed numbers (PRINT and STR$ forms), integer conversions and print zones.
#include "platform/numbers.h"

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

std::string formatSingle(float value) {
  if (std::isnan(value)) return " NaN ";
  if (std::isinf(value)) return value < 0 ? "-Inf " : " Inf ";
  if (value == 0) return " 0 ";

  // Every float is exactly a double, and the library's conversion with a precision rounds the
  // exact binary value, ties to even: "d.dddddde+XX".
  char sci[32];
  const char* sciEnd =
      std::to_chars(sci, sci + sizeof sci, std::fabs(static_cast<double>(value)),
                    std::chars_format::scientific, 6)
          .ptr;
  char digits[7];
  digits[0] = sci[0];
  for (int i = 1; i < 7; ++i) digits[i] = sci[i + 1];
  int count = 7;
  while (count > 1 && digits[count - 1] == '0') --count;
  int exponent = 0;  // of the first digit
  std::from_chars(sci[9] == '+' ? sci + 10 : sci + 9, sciEnd, exponent);

  char out[24];
  char* p = out;
  *p++ = value < 0 ? '-' : ' ';
  const int placesAfterPoint = count - 1 - exponent;
  if (exponent <= 6 && placesAfterPoint <= 7) {
    if (exponent < 0) {
      *p++ = '.';
      for (int i = -1; i > exponent; --i) *p++ = '0';
      for (int i = 0; i < count; ++i) *p++ = digits[i];
    } else {
      for (int i = 0; i <= exponent; ++i) *p++ = i < count ? digits[i] : '0';
      if (count > exponent + 1) {
        *p++ = '.';
        for (int i = exponent + 1; i < count; ++i) *p++ = digits[i];
      }
    }
  } else {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = '.';
      for (int i = 1; i < count; ++i) *p++ = digits[i];
    }
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;  // at most 45 for a float
    *p++ = static_cast<char>('0' + magnitude / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
  }
  *p++ = ' ';
  return std::string(out, p);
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
