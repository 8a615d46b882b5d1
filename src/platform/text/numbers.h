#pragma once
// Number texts and numeric conversions shared by the screen, the data files and the plotter.
//
// Printed numbers: a sign position (blank or "-"), the digits, one trailing blank.
//   Integers: all digits (" 31 ", "-5 ").
//   Singles: at most seven significant digits of the float, correctly rounded, no trailing zeros,
//   no zero before the point (" .5 ", "-48.5 "); exponent form (" 1.234568E+07 ") where fixed
//   notation would need more than seven digits before or after the point.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace tavi {

std::string formatInteger(long long value);

// The float's exact binary value rounded to seven significant digits, an exact tie to the even
// digit (as the x87 store of the old runtime did). Fixed notation while the rounded digits need at
// most seven places before and at most seven after the point (1E-07 is " .0000001 ", 1E-08 is
// " 1E-08 "); otherwise one digit, the other digits after a point, "E", the exponent's sign and
// two digits. Zero of either sign is " 0 ". NaN and infinity, which the system never makes (it
// raises overflow first), print as " NaN ", " Inf " and "-Inf ".
std::string formatSingle(float value);

// The same seven digits always in positional notation, for readers that take no exponent (an
// HP-GL plotter): 1.234568E+07 is " 12345680 ", 1.5E-09 is " .0000000015 ".
std::string formatPlainSingle(float value);

// PRINT USING with one numeric field: "#" digit positions, an optional ".", an optional "^^^^"
// exponent field. Rounds the binary value half away from zero to the mask's decimals, right
// aligns, puts a zero before the point where there is room, lets a minus sign take a digit
// position, and shows "%" followed by the value in full when it is too wide for the mask.
// Text before and after the field in the mask is copied as it stands.
//
// Details: the sign is that of the value before rounding (-0.001 with "##.##" is "-0.00").
// An exponent field ("^^^^", or "^^^^^" for three exponent digits) rounds to as many significant
// digits as it has places; with two or more "#" before the point the first one is the sign
// position (" 2.35E+02" for "##.##^^^^"), with one a positive value uses it for its digit
// ("1.25E+04" for "#.##^^^^") and a negative one for its sign ("-.13E+05"). A mask without a
// field is copied and followed by the value as formatSingle prints it. NaN and infinity give
// "%NaN", "%Inf" and "%-Inf" in place of the field.
std::string formatUsing(std::string_view mask, double value);

// The numeric value of a typed text: its leading number (blanks skipped, sign, digits, point,
// exponent with E or D), 0 when it does not begin with a number.
//
// Details: a number needs at least one digit ("." and "-" are 0); an exponent letter without
// digits after it ends the number ("1e" is 1). "&H1F" (hexadecimal) and "&O17" or "&17" (octal)
// are 16-bit integers up to &HFFFF (so &HFFFF is -1), 32-bit ones up to &HFFFFFFFF, and 0 beyond.
// Decimal values are rounded to the nearest double; beyond the double range they saturate at the
// largest double, never infinity.
double numericValue(std::string_view text);

// A numeric answer of a line input: the whole text (blanks around it allowed) must be one number;
// an empty text is 0. False means "Redo from start"; `value` is then left alone.
// A number beyond the single-precision range (1E+39) is refused as well.
bool parseNumericAnswer(std::string_view text, double& value);

// The same check with the reason, for a line input that shows "Overflow" before
// "Redo from start" as the old runtime did.
enum class NumericAnswer { kNumber, kNotANumber, kOverflow };
NumericAnswer checkNumericAnswer(std::string_view text, double& value);

// Rounds to the nearest integer, halves to even.
double roundHalfEven(double value);

// Conversions to 16-bit integers that raise the overflow error (6) instead of wrapping.
// Return 0 and store the result, or return 6 and leave `out` alone.
// NaN and infinity are overflow too.
[[nodiscard]] ErrorNumber roundToInt16(double value, int16_t& out);  // nearest, halves to even
[[nodiscard]] ErrorNumber floorToInt16(double value,
                                       int16_t& out);  // INT: largest integer not above
[[nodiscard]] ErrorNumber roundToInt32(double value,
                                       int32_t& out);  // 32-bit integers, halves to even

// Print zones: the column where a comma moves the print position (the next 14-column zone
// strictly after `column`, so at least one blank). Columns count from 1.
int nextPrintZone(int column);

}  // namespace tavi
