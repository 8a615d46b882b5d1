// PRINT USING with one numeric field.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text/numbers.h"

namespace tavi {
namespace {

struct NumericField {
  size_t begin = 0, end = 0;  // in the mask
  int placesBefore = 0;       // "#" before the point
  bool point = false;
  int decimals = 0;           // "#" after the point
  int exponentDigits = 0;     // 2 for "^^^^", 3 for "^^^^^", 0 without exponent
};

bool findField(std::string_view mask, NumericField& field) {
  size_t i = 0;
  while (i < mask.size() && !(mask[i] == '#' || (mask[i] == '.' && i + 1 < mask.size() && mask[i + 1] == '#')))
    ++i;
  if (i == mask.size()) return false;
  field.begin = i;
  for (; i < mask.size() && mask[i] == '#'; ++i) ++field.placesBefore;
  if (i < mask.size() && mask[i] == '.') {
    field.point = true;
    for (++i; i < mask.size() && mask[i] == '#'; ++i) ++field.decimals;
  }
  if (mask.substr(i, 5) == "^^^^^")
    field.exponentDigits = 3;
  else if (mask.substr(i, 4) == "^^^^")
    field.exponentDigits = 2;
  field.end = i + (field.exponentDigits ? field.exponentDigits + 2 : 0);
  return true;
}

// Whether twice `magnitude` times 10^places is an integer: only then can the magnitude lie exactly
// halfway between two numbers of `places` decimals (places < 0 rounds to tens, hundreds, ...), and
// only then is the text with one decimal more exact.
bool mayBeExactHalf(double magnitude, int places) {
  int binaryExponent = 0;
  const double fraction = std::frexp(magnitude, &binaryExponent);
  uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  int exponent = binaryExponent - 53;
  const int zeros = std::countr_zero(mantissa);
  mantissa >>= zeros;
  exponent += zeros;  // magnitude = mantissa * 2^exponent, mantissa odd
  if (exponent + 1 + places < 0) return false;
  if (places >= 0) return true;
  uint64_t fives = 1;  // 5^-places must divide the odd mantissa
  for (int k = 0; k < -places; ++k) {
    if (fives > mantissa / 5) return false;
    fives *= 5;
  }
  return mantissa % fives == 0;
}

// Drops the last digit of an exact decimal text, rounding half away from zero; a carry out of the
// first digit prepends a "1". Points are stepped over.
void dropLastDigitRounding(std::string& text) {
  const bool up = text.back() >= '5';
  text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (!up) return;
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
  text.insert(text.begin(), '1');
}

// `magnitude` (finite, not negative) with `decimals` places, half away from zero: "12.35", "0.50".
std::string fixedDigits(double magnitude, int decimals) {
  const bool exact = magnitude != 0 && mayBeExactHalf(magnitude, decimals);
  const int precision = exact ? decimals + 1 : decimals;
  // A double needs at most 309 integer digits and here at most a few hundred decimals.
  std::string text(330 + static_cast<size_t>(precision), '\0');
  const char* end =
      std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed, precision).ptr;
  text.resize(static_cast<size_t>(end - text.data()));
  if (exact) dropLastDigitRounding(text);
  return text;
}

// `magnitude` (finite, above 0) rounded half away from zero to `count` significant digits:
// the digits, and the power of ten of the first one.
std::string significantDigits(double magnitude, int count, int& exponent) {
  char sci[48];
  auto textOf = [&](int digits) {
    const char* end =
        std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, digits - 1).ptr;
    std::string mantissa;
    mantissa += sci[0];
    const char* p = sci + 1;
    if (*p == '.')
      for (++p; *p != 'e'; ++p) mantissa += *p;
    ++p;  // 'e'
    if (*p == '+') ++p;
    std::from_chars(p, end, exponent);
    return mantissa;
  };
  // One digit more than asked; it is exact when a half is possible at all.
  std::string digits = textOf(count + 1);
  if (!mayBeExactHalf(magnitude, count - 1 - exponent)) return textOf(count);
  const size_t before = digits.size();
  dropLastDigitRounding(digits);
  if (digits.size() == before) {  // carried into a new first digit: 9.995 -> 10.00
    digits.pop_back();
    ++exponent;
  }
  return digits;
}

std::string fixedField(const NumericField& field, double value) {
  const bool negative = value < 0;
  const std::string digits = fixedDigits(std::fabs(value), field.decimals);
  const size_t pointAt = digits.find('.');
  const std::string integerPart = digits.substr(0, pointAt);
  const std::string fraction = pointAt == std::string::npos ? std::string() : digits.substr(pointAt + 1);

  const size_t width = static_cast<size_t>(field.placesBefore + (field.point ? 1 : 0) + field.decimals);
  auto assemble = [&](const std::string& integer) {
    std::string text = negative ? "-" : "";
    text += integer;
    if (field.point) text += '.' + fraction;
    return text;
  };
  std::string text = assemble(integerPart);
  // The zero before the point goes first when there is no room for it.
  if (text.size() > width && integerPart == "0" && field.decimals > 0) {
    std::string shorter = assemble("");
    if (shorter.size() <= width) text = std::move(shorter);
  }
  if (text.size() > width) return '%' + text;
  return std::string(width - text.size(), ' ') + text;
}

std::string exponentField(const NumericField& field, double value) {
  const bool negative = value < 0;
  const bool signPlace = negative || field.placesBefore >= 2;
  int before = field.placesBefore - (signPlace ? 1 : 0);
  bool overflow = false;
  if (before < 0 || before + field.decimals == 0) {
    before = 1;  // no place for a digit: shown in full after "%"
    overflow = true;
  }
  const int count = before + field.decimals;
  int exponent = 0;
  std::string digits(static_cast<size_t>(count), '0');
  if (value != 0) digits = significantDigits(std::fabs(value), count, exponent);
  exponent -= before - 1;
  if (value == 0) exponent = 0;

  std::string text = negative ? "-" : (signPlace ? " " : "");
  text.append(digits, 0, static_cast<size_t>(before));
  if (field.point) text += '.';
  text.append(digits, static_cast<size_t>(before));
  text += exponent < 0 ? "E-" : "E+";
  const std::string power = std::to_string(exponent < 0 ? -exponent : exponent);
  if (power.size() > static_cast<size_t>(field.exponentDigits)) overflow = true;
  if (power.size() < static_cast<size_t>(field.exponentDigits))
    text.append(static_cast<size_t>(field.exponentDigits) - power.size(), '0');
  text += power;
  if (overflow) return '%' + text;
  return text;
}

// A float's text for a value of any size; beyond the single range it saturates.
float nearestSingle(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (value > kLargest) return std::numeric_limits<float>::max();
  if (value < -kLargest) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

}  // namespace

std::string formatUsing(std::string_view mask, double value) {
  NumericField field;
  if (!findField(mask, field)) {
    std::string text(mask);
    if (std::isnan(value) || std::isinf(value))
      text += formatSingle(static_cast<float>(value));
    else
      text += formatSingle(nearestSingle(value));
    return text;
  }
  std::string text(mask.substr(0, field.begin));
  if (std::isnan(value))
    text += "%NaN";
  else if (std::isinf(value))
    text += value < 0 ? "%-Inf" : "%Inf";
  else if (field.exponentDigits)
    text += exponentField(field, value);
  else
    text += fixedField(field, value);
  text += mask.substr(field.end);
  return text;
}

}  // namespace tavi
