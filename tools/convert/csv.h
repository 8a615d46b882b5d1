#pragma once
// CSV files (RFC 4180: fields separated by commas, records by CR LF, a field with a comma, a
// double quote or a line end in double quotes, a double quote inside one doubled), UTF-8.
//
// Written: a header row, then one row a point. The columns are "point" (from 0), "field_G"
// (the field in gauss) and "g_value", both by the cursors' single-precision formulas, then one
// value column per block, named as blockName says. A header without a field axis has no field
// or g column, one without a microwave frequency no g column. Numbers are the shortest text
// that reads back as the same value.
//
// Read: the header row names the columns; "point", "field_G" and "g_value" (in any case) are the
// axis columns, every other column holds values. A field column gives the field axis (it must
// be linear in the point), a g column with it the frequency; value columns named "g marker" and
// "field marker" after the first make the blocks a spectrum with its markers, several others a
// stack. The first value column's name becomes the comment.
#include <string>
#include <string_view>
#include <vector>

#include "convert/spectra.h"

namespace tavi::convert {

inline constexpr std::string_view kPointColumn = "point";
inline constexpr std::string_view kFieldColumn = "field_G";
inline constexpr std::string_view kGColumn = "g_value";

// The CSV text; `notes` receives which axis columns the header could not give, and why.
std::string csvText(const Spectra& s, std::vector<std::string>& notes);

// One field as written: quoted when it holds a comma, a double quote, CR or LF.
std::string csvField(std::string_view text);

// False with a message naming `name` and the line when the text is not such a file.
bool readCsvText(const std::string& name, std::string_view text, Spectra& out, std::string& error);

}  // namespace tavi::convert
