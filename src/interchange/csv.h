#pragma once
// CSV files (RFC 4180: fields separated by commas, records by CR LF, a field with a comma, a
// double quote or a line end in double quotes, a double quote inside one doubled), UTF-8.
//
// Written: note lines starting with "#" where there is something a column's name does not tell
// (a field axis converted to gauss, the sample), a header row, then one row a point. The columns
// are "point" (from 0), "field_G" (the field in gauss) and "g_value", both by the cursors'
// single-precision formulas, or the column of an X axis that is not a field; then one value
// column per block, named as blockName says, or two for complex data, "NAME (real)" and
// "NAME (imaginary)". A header without a field axis has no field or g column, one without a
// microwave frequency no g column. Numbers are the shortest text that reads back as the same
// value.
//
// Read: note lines before the header row are skipped; the header row names the columns;
// "point", "field_G" and "g_value" (in any case) are the axis columns, and so is a column named
// as axisColumnName names a time or frequency axis; every other column holds values. A field
// column gives the field axis (it must be linear in the point), a g column with it the
// frequency; value columns named "g marker" and "field marker" after the first make the blocks a
// spectrum with its markers, several others a stack, whose names may carry a Y axis
// ("T (Power 0.002 W)"); pairs of real and imaginary columns complex data. The first value
// column's name becomes the comment.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/blocks.h"

namespace tavi::interchange {

inline constexpr std::string_view kPointColumn = "point";
// The UTF-8 byte-order mark some programs put first; no part of the text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kFieldColumn = "field_G";
inline constexpr std::string_view kGColumn = "g_value";
// The two columns of a spectrum of complex data.
inline constexpr std::string_view kRealSuffix = " (real)";
inline constexpr std::string_view kImaginarySuffix = " (imaginary)";

// The note line that names the column of an X axis that is not a field, whatever its unit.
inline constexpr std::string_view kAxisNote = "X axis column: ";
// The note line of a file without an X axis whose first value column is named as an axis
// column may be (NAME_UNIT in a time or frequency unit): that column holds values.
inline constexpr std::string_view kNoAxisNote = "no X axis column";
// The note line of each step that made the values, oldest first.
inline constexpr std::string_view kHistoryNote = "history: ";

// The column of an X axis that is not a field: its name in lower case, words joined by "_",
// then "_" and its unit ("time_ns", "frequency_MHz").
std::string axisColumnName(const NamedAxis& axis);

// Reads CSV records one at a time, counting lines (a quoted field may hold line ends).
struct RecordReader {
  std::string_view text;
  size_t position = 0;
  int line = 1;

  bool atEnd() const { return position >= text.size(); }

  void takeLineEnd() {
    if (position < text.size() && text[position] == '\r') ++position;
    if (position < text.size() && text[position] == '\n') ++position;
    ++line;
  }

  // The next record's fields; false with `error` at a malformed quoted field.
  bool next(std::vector<std::string>& fields, bool& blank, std::string& error) {
    fields.clear();
    blank = true;
    for (;;) {
      std::string field;
      if (position < text.size() && text[position] == '"') {
        blank = false;
        const int opened = line;
        ++position;
        for (;;) {
          const size_t quote = text.find('"', position);
          if (quote == std::string_view::npos) {
            error = "line " + std::to_string(opened) + ": a quoted field is not closed";
            return false;
          }
          for (size_t i = position; i < quote; ++i)
            if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= quote || text[i + 1] != '\n')))
              ++line;
          field.append(text.substr(position, quote - position));
          position = quote + 1;
          if (position < text.size() && text[position] == '"') {
            field += '"';
            ++position;
            continue;
          }
          break;
        }
        if (position < text.size() && text[position] != ',' && text[position] != '\r' &&
            text[position] != '\n') {
          error = "line " + std::to_string(line) + ": text after a closing double quote";
          return false;
        }
      } else {
        const size_t end = std::min(text.find_first_of(",\r\n", position), text.size());
        field.assign(text.substr(position, end - position));
        if (!field.empty()) blank = false;
        position = end;
      }
      fields.push_back(std::move(field));
      if (position < text.size() && text[position] == ',') {
        blank = false;
        ++position;
        continue;
      }
      takeLineEnd();
      return true;
    }
  }
};

// The CSV text; `notes` receives which axis columns the header could not give, and why.
std::string csvText(const Spectra& s, std::vector<std::string>& notes);

// One field as written: quoted when it holds a comma, a double quote, CR or LF.
std::string csvField(std::string_view text);

// False with a message naming `name` and the line when the text is not such a file.
bool readCsvText(const std::string& name, std::string_view text, Spectra& out, std::string& error);

}  // namespace tavi::interchange
