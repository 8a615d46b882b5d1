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

namespace tavi {

std::string formatInteger(long long value);
std::string formatSingle(float value);

// PRINT USING with one numeric field: "#" digit positions, an optional ".", an optional "^^^^"
// exponent field. Rounds the binary value half away from zero to the mask's decimals, right
// aligns, puts a zero before the point where there is room, lets a minus sign take a digit
// position, and shows "%" followed by the value in full when it is too wide for the mask.
// Text before and after the field in the mask is copied as it stands.
std::string formatUsing(std::string_view mask, double value);

// The numeric value of a typed text: its leading number (blanks skipped, sign, digits, point,
// exponent with E or D), 0 when it does not begin with a number.
double numericValue(std::string_view text);

// A numeric answer of a line input: the whole text (blanks around it allowed) must be one number;
// an empty text is 0. False means "Redo from start".
bool parseNumericAnswer(std::string_view text, double& value);

// Rounds to the nearest integer, halves to even.
double roundHalfEven(double value);

// Conversions to 16-bit integers that raise the overflow error (6) instead of wrapping.
// Return 0 and store the result, or return 6 and leave `out` alone.
int roundToInt16(double value, int16_t& out);   // nearest, halves to even
int floorToInt16(double value, int16_t& out);   // INT: largest integer not above
int roundToInt32(double value, int32_t& out);   // 32-bit integers, halves to even

// Print zones: the column where a comma moves the print position (the next 14-column zone
// strictly after `column`, so at least one blank). Columns count from 1.
int nextPrintZone(int column);

}  // namespace tavi
