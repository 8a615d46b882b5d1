// Reading numbers from typed text: VAL and the numeric line input.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/text/numbers.h"

namespace tavi {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

struct ScannedNumber {
  size_t length = 0;  // 0: the text does not begin with a number
  double value = 0;
  bool overflow = false;
};

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// "&H..." or "&O..." / "&...", from `i` at the "&". Like the old integer constants, a value up to
// &HFFFF is a 16-bit integer and one up to &HFFFFFFFF a 32-bit integer, both two's complement.
ScannedNumber scanRadix(std::string_view text, size_t i) {
  ScannedNumber number;
  int radix = 8;
  ++i;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    radix = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  const size_t firstDigit = i;
  uint64_t magnitude = 0;
  for (; i < text.size() && digitValue(text[i]) < radix; ++i) {
    magnitude = magnitude * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digitValue(text[i]));
    if (magnitude > 0xFFFFFFFFu) {
      number.overflow = true;
      magnitude = 0;
    }
  }
  if (i == firstDigit) return number;
  number.length = i;
  if (number.overflow)
    number.value = 0;
  else if (magnitude <= 0xFFFFu)
    number.value = static_cast<int16_t>(static_cast<uint16_t>(magnitude));
  else
    number.value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  return number;
}

// The number at the start of `text`: sign, digits, point, fraction, exponent with E or D.
ScannedNumber scanNumber(std::string_view text) {
  ScannedNumber number;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && text[i] == '&') {
    number = scanRadix(text, i);
    if (negative) number.value = -number.value;
    return number;
  }

  std::string plain;  // the number as the library reads it: "123.45e-6"
  int integerDigits = 0, leadingZeros = 0, fractionZeros = 0;
  bool seenNonZero = false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (text[i] != '0') seenNonZero = true;
    if (seenNonZero) ++integerDigits; else ++leadingZeros;
    plain += text[i];
  }
  int fractionDigits = 0;
  if (i < text.size() && text[i] == '.') {
    plain += '.';
    for (++i; i < text.size() && isDigit(text[i]); ++i) {
      if (text[i] != '0') seenNonZero = true;
      if (!seenNonZero) ++fractionZeros;
      ++fractionDigits;
      plain += text[i];
    }
  }
  if (integerDigits + leadingZeros + fractionDigits == 0) return number;
  number.length = i;

  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
    if (j < text.size() && isDigit(text[j])) {
      for (; j < text.size() && isDigit(text[j]); ++j)
        if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      if (negativeExponent) exponent = -exponent;
      plain += 'e';
      plain += std::to_string(exponent);
      number.length = j;
    }
  }

  double magnitude = 0;
  const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the double range one way or the other: the first digit's power of ten tells which.
    const long firstDigitPower = integerDigits > 0 ? exponent + integerDigits : exponent - fractionZeros;
    magnitude = firstDigitPower > 0 ? std::numeric_limits<double>::max() : 0.0;
  }
  number.value = negative ? -magnitude : magnitude;
  return number;
}

}  // namespace

double numericValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return scanNumber(text.substr(i)).value;
}

NumericAnswer checkNumericAnswer(std::string_view text, double& value) {
  size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  if (first == last) {
    value = 0;
    return NumericAnswer::kNumber;
  }
  const ScannedNumber number = scanNumber(text.substr(first, last - first));
  if (number.length != last - first) return NumericAnswer::kNotANumber;
  // The answer goes into a single: refuse what would round to the single's infinity.
  constexpr double kSingleLimit = 0x1.ffffffp+127;
  if (number.overflow || number.value >= kSingleLimit || number.value <= -kSingleLimit)
    return NumericAnswer::kOverflow;
  value = number.value;
  return NumericAnswer::kNumber;
}

bool parseNumericAnswer(std::string_view text, double& value) {
  return checkNumericAnswer(text, value) == NumericAnswer::kNumber;
}

}  // namespace tavi
