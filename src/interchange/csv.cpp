#include "interchange/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "interchange/csv_header.h"
#include "parameters/field_axis.h"

namespace tavi::interchange {
namespace {

// A first value column with this name leaves the header's comment unset on reading; any other name
// becomes the comment.
constexpr std::string_view kNoTitle = "signal";

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// unchanged.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// x for d = 0, then one float above and below it, then two: the floats next to an estimate.
float nearby(float x, int d) {
  // An odd d steps up and an even one down, (d + 1) / 2 floats away: d = 1 is one up, 2 one down,
  // 3 two up, 4 two down.
  for (int k = 0; k < (d + 1) / 2; ++k) x = std::nextafter(x, d % 2 ? HUGE_VALF : -HUGE_VALF);
  return x;
}

// The header whose field formula gives every value of the column exactly, when one of the floats
// next to the estimate does (a column this converter wrote); otherwise the estimate, provided
// the column is linear within a small part of a step. `bad` receives the first row off the line.
bool fieldAxisOf(const std::vector<double>& field, Spectra& s, size_t& bad) {
  // n counts steps, not rows, and the column must hold at least one row; readCsvText refuses a
  // file without rows before it calls this.
  const size_t n = field.size() - 1;
  const double low = field.front(), high = field.back();
  const float sweep = static_cast<float>(high - low);
  // A column from 3300 to 3500 gives a sweep of 200 and a center of 3400. Both are rounded to
  // single precision here, which is why the floats beside them are tried as well.
  const float center = static_cast<float>(low + (high - low) / 2);
  // Numbers that are fine as doubles can still be too large for a header's float; the last row is
  // the one reported then.
  if (!std::isfinite(sweep) || !std::isfinite(center)) {
    bad = field.size() - 1;
    return false;
  }
  ArrayHeader& h = s.header;
  // Tries 25 pairs, five centers by five sweeps, beginning with the estimate itself. Each trial is
  // put into the header because fieldAt computes from it.
  for (int dc = 0; dc < 5; ++dc) {
    for (int ds = 0; ds < 5; ++ds) {
      h.fieldCenter = nearby(center, dc);
      h.fieldSweep = nearby(sweep, ds);
      // A field center of 0 means a header without a field axis, so it cannot be a candidate.
      if (h.fieldCenter == 0.0f) continue;
      bool exact = true;
      for (size_t i = 0; exact && i <= n; ++i)
        exact = s.fieldAt(static_cast<int>(i)) == static_cast<float>(field[i]);
      if (exact) return true;
    }
  }
  // The loops left their last trial in the header, so the estimate has to be put back before it is
  // measured against the column.
  h.fieldCenter = center;
  h.fieldSweep = sweep;
  double largest = 0;
  for (double b : field) largest = std::max(largest, std::fabs(b));
  // A thousandth of a step plus a millionth of the largest field. From 3300 to 3500 in 1001 rows
  // the step is 0.2, so 0.0002 + 0.0035 = 0.0037 is allowed.
  const double tolerance =
      (n > 0 ? std::fabs(high - low) / static_cast<double>(n) : 0) * 1e-3 + largest * 1e-6;
  for (size_t i = 0; i <= n; ++i) {
    if (std::fabs(s.fieldAt(static_cast<int>(i)) - field[i]) > tolerance) {
      bad = i;
      return false;
    }
  }
  return true;
}

// Every value of the column has at most seven significant digits.
bool printedShort(const std::vector<double>& column) {
  // Only digits of the mantissa count, from the first one that is not zero: 0.0020023 has five.
  // One longer value, such as 2.0023193 with eight, makes the whole column count as long.
  for (double v : column) {
    int digits = 0;
    bool leading = true;
    for (char c : shortestText(v)) {
      if (c == 'e' || c == 'E') break;
      if (c < '0' || c > '9') continue;
      if (leading && c == '0') continue;
      leading = false;
      ++digits;
    }
    if (digits > 7) return false;
  }
  return true;
}

// The frequency whose g formula gives the column, exactly where it can; otherwise the estimate,
// provided every g-value follows from it closely.
bool frequencyOf(const std::vector<double>& g, Spectra& s, size_t& bad) {
  // A row whose g-value or field is zero says nothing about the frequency, so the estimate comes
  // from the first row where both differ from zero.
  size_t first = g.size();
  for (size_t i = 0; i < g.size() && first == g.size(); ++i)
    if (g[i] != 0 && s.fieldAt(static_cast<int>(i)) != 0.0f) first = i;
  // Without such a row the frequency is set to 0 and the column is accepted.
  if (first == g.size()) {
    s.header.frequency = 0;
    return true;
  }
  // The g formula solved for the frequency at this one row; the other rows are checked against the
  // result below.
  const float estimate =
      static_cast<float>(g[first] * s.fieldAt(static_cast<int>(first)) / kGFactor);
  if (!std::isfinite(estimate)) {
    bad = first;
    return false;
  }
  // Compares as floats, over the whole column, with whatever frequency the header holds at the
  // moment of the call.
  const auto exact = [&] {
    if (s.header.frequency == 0.0f) return false;
    for (size_t i = 0; i < g.size(); ++i)
      if (s.gValueAt(static_cast<int>(i)) != static_cast<float>(g[i])) return false;
    return true;
  };
  // The tolerance is relative to each g-value, with 1e-12 added so that a value of zero does not
  // demand exact equality. Each failing call overwrites `bad`, so an error names the row found by
  // the last one.
  const auto follows = [&](double tolerance) {
    for (size_t i = 0; i < g.size(); ++i) {
      if (std::fabs(s.gValueAt(static_cast<int>(i)) - g[i]) > tolerance * std::fabs(g[i]) + 1e-12) {
        bad = i;
        return false;
      }
    }
    return true;
  };
  // The estimate to `digits` significant digits: the frequency as someone typed it.
  const auto typed = [&](int digits) {
    // Scientific format takes the digits after the point, hence digits - 1: 9.87654 to three
    // digits is printed as 9.88e+00 and read back as 9.88. Neither call depends on the locale.
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, double{estimate},
                                    std::chars_format::scientific, digits - 1)
                          .ptr;
    double rounded = 0;
    std::from_chars(text, end, rounded);
    return static_cast<float>(rounded);
  };
  // A column printed to seven digits or fewer was typed or rounded, not written from floats: the
  // shortest frequency it follows from is the one meant, though a longer one may match exactly.
  if (printedShort(g)) {
    // Goes from few digits to many, so the shortest frequency wins. A g-value of 2.002319 may be
    // off by 5e-7 through rounding, well within the 2e-6 that the tolerance allows there.
    for (int digits = 1; digits <= 7; ++digits) {
      s.header.frequency = typed(digits);
      if (follows(1e-6)) return true;
    }
  }
  // Nine significant digits are enough to tell any two floats apart, so the last round reaches the
  // estimate itself.
  for (int digits = 1; digits <= 9; ++digits) {
    s.header.frequency = typed(digits);
    if (exact()) return true;
  }
  // The estimate comes from a single rounded row and may be a float or two beside the frequency
  // that was written.
  for (int d = 0; d < 5; ++d) {
    s.header.frequency = nearby(estimate, d);
    if (exact()) return true;
  }
  // No frequency matches exactly, so the shortest one that agrees to a millionth is taken.
  for (int digits = 1; digits <= 7; ++digits) {
    s.header.frequency = typed(digits);
    if (follows(1e-6)) return true;
  }
  // The last try allows ten times more, and the row where it fails is the one the caller reports.
  s.header.frequency = estimate;
  return follows(1e-5);
}

bool endsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The X axis' column: the one a note line names, or one named NAME_UNIT with a time or frequency
// unit (NAME in lower case, digits and "_").
bool isAxisColumn(const std::string& column, const std::string& named, NamedAxis& axis) {
  if (!named.empty() && column == named) {
    // The last "_" separates name and unit, since the name may contain others. "time_ns" gives
    // "time" and "ns"; without any "_" the whole text is the name and the unit stays empty.
    const size_t cut = column.rfind('_');
    axis.name = column.substr(0, cut);
    axis.unit = cut == std::string::npos ? std::string() : column.substr(cut + 1);
    return true;
  }
  const size_t cut = column.rfind('_');
  // A column without a unit part, or with nothing before it as in "_ns", is no axis by its name
  // alone.
  if (cut == std::string::npos || cut == 0) return false;
  const std::string unit = column.substr(cut + 1);
  if (!isTimeOrFrequencyUnit(unit)) return false;
  // A capital or a blank in the name makes the column an ordinary value column, even with a time
  // unit behind it.
  for (size_t i = 0; i < cut; ++i) {
    const char c = column[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  axis.name = column.substr(0, cut);
  axis.unit = unit;
  return true;
}

// Linear in the point within a thousandth of a step (and the text's own rounding).
bool isStraight(const std::vector<double>& values, size_t& bad) {
  const size_t n = values.size() - 1;
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::fabs(v));
  const double first = values.front(), width = values.back() - first;
  // For 0 to 100 in 101 rows the step is 1, so a value may be off by about 0.001. The second term
  // keeps rounding in large numbers with tiny steps from being refused.
  const double tolerance =
      (n > 0 ? std::fabs(width) / static_cast<double>(n) : 0) * 1e-3 + largest * 1e-9;
  for (size_t i = 0; i <= n; ++i) {
    // A single row has no step to divide by; it is compared with itself and passes.
    const double expected = n > 0 ? first + width * static_cast<double>(i) / static_cast<double>(n)
                                  : first;
    if (std::fabs(values[i] - expected) > tolerance) {
      bad = i;
      return false;
    }
  }
  return true;
}

// The Y axis in the names of a stack's columns, "T (NAME VALUE UNIT)" with one title, one name
// and one unit: the titles become T and `axis` gets the values. False, nothing changed, when the
// names carry no such axis (the plain "T (0)", "T (1)" among them).
bool stackAxisOf(std::vector<std::string>& names, NamedAxis& axis) {
  NamedAxis found;
  std::string title;
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string& n = names[k];
    // The last " (" is used, so a title may contain parentheses of its own.
    const size_t open = n.rfind(" (");
    if (open == std::string::npos || n.back() != ')') return false;
    if (k == 0) title = n.substr(0, open);
    if (n.substr(0, open) != title) return false;
    std::vector<std::string> words;
    // Leaves out the " (" and the closing parenthesis: "T (Power 0.002 W)" has 17 characters with
    // `open` at 1, so the 13 characters of "Power 0.002 W" remain.
    const std::string inner = n.substr(open + 2, n.size() - open - 3);
    // Splits at blanks; a run of several blanks yields no empty words.
    for (size_t at = 0; at < inner.size();) {
      const size_t end = std::min(inner.find(' ', at), inner.size());
      if (end > at) words.push_back(inner.substr(at, end - at));
      at = end + 1;
    }
    // The value is the one word that is a number; a name alone before it would be ambiguous.
    size_t valueWord = words.size();
    double value = 0;
    for (size_t w = 0; w < words.size(); ++w)
      if (parseNumber(words[w], value)) {
        // A second number leaves it open which of them is the value, so the names count as
        // carrying no axis.
        if (valueWord != words.size()) return false;
        valueWord = w;
      }
    if (valueWord == words.size() || words.size() == 1) return false;
    // Parsed again because the loop handed `value` to the words after the number too, and what
    // those calls left in it is not relied on.
    parseNumber(words[valueWord], value);
    std::string nameWords, unitWords;
    for (size_t w = 0; w < words.size(); ++w) {
      // Words before the number make the name and those after it the unit: "Power 0.002 W" gives
      // "Power", 0.002 and "W". Either part may be empty, but not both.
      std::string& to = w < valueWord ? nameWords : unitWords;
      if (w == valueWord) continue;
      to += (to.empty() ? "" : " ") + words[w];
    }
    if (k == 0) {
      found.name = nameWords;
      found.unit = unitWords;
    } else if (found.name != nameWords || found.unit != unitWords) {
      return false;
    }
    found.values.push_back(value);
  }
  // The titles are replaced only after every name has passed, since the caller still needs the old
  // names when this returns false.
  for (std::string& n : names) n = title;
  axis = std::move(found);
  return true;
}

}  // namespace

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string axisColumnName(const NamedAxis& axis) {
  std::string name;
  for (char c : axis.name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // A run of other characters becomes a single "_", and none is put at the start: "Delay Time
    // (1)" ends up as "delay_time_1" once the last "_" is dropped.
    if (word)
      name += c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  // A name that does not start with a letter after this is replaced by one chosen from the unit,
  // so an unnamed axis in MHz is called "frequency_MHz".
  if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z'))
    name = isTimeOrFrequencyUnit(axis.unit) && axis.unit.find("Hz") != std::string::npos
               ? "frequency"
           : isTimeOrFrequencyUnit(axis.unit) ? "time"
                                              : "x";
  // The unit as valid UTF-8 on one line, since a note line names the column too; a unit of
  // blanks is none (the reader trims column names, so blanks at the end would not match).
  std::string unit = trimmed(utf8Text(pcText(axis.unit)));
  // The test for c >= 0 matters where char is signed: the bytes of UTF-8 characters are negative
  // there and would otherwise all turn into "?".
  for (char& c : unit)
    if ((c >= 0 && c < ' ') || c == 0x7F) c = '?';
  return unit.empty() ? name : name + "_" + unit;
}

std::string csvText(const Spectra& s, std::vector<std::string>& notes) {
  const bool field = s.hasFieldAxis(), g = s.hasGValues();
  const bool other = !field && s.x.present();
  if (!field && !other)
    notes.push_back(s.source + ": no field axis in the header (field center 0): no " +
                    std::string(kFieldColumn) + " or " + std::string(kGColumn) + " column");
  else if (field && !g)
    notes.push_back(s.source + ": no microwave frequency in the header: no " +
                    std::string(kGColumn) + " column");
  // Note lines before the header row: what a column's name does not tell.
  std::string text;
  const auto noteLine = [&text](const std::string& note) {
    text += "# ";
    for (char c : note) text += c == '\r' || c == '\n' ? ' ' : c;
    text += "\r\n";
  };
  if (field && !s.fieldUnit.empty())
    noteLine(std::string(kFieldColumn) + ": the field axis of " + s.source + " was in " +
             s.fieldUnit + ", converted to G");
  if (!s.sample.empty()) noteLine("sample: " + s.sample);
  if (other) noteLine(std::string(kAxisNote) + axisColumnName(s.x));
  NamedAxis lookalike;
  if (!field && !other && s.blocks() > 0 && isAxisColumn(utf8Text(blockName(s, 0)), "", lookalike))
    noteLine(std::string(kNoAxisNote));
  for (const std::string& step : s.history) noteLine(std::string(kHistoryNote) + step);
  text += csvHeaderNotes(s.header);
  text += kPointColumn;
  if (field) text += "," + std::string(kFieldColumn);
  if (g) text += "," + std::string(kGColumn);
  if (other) text += "," + csvField(axisColumnName(s.x));
  for (int b = 0; b < s.blocks(); ++b) {
    const std::string name = utf8Text(blockName(s, b));
    if (s.isComplex()) {
      text += "," + csvField(name + std::string(kRealSuffix));
      text += "," + csvField(name + std::string(kImaginarySuffix));
    } else {
      text += "," + csvField(name);
    }
  }
  text += "\r\n";
  text.reserve(text.size() + static_cast<size_t>(s.points) * (24 + 12 * s.blocks()));
  // Each number goes straight into the text, without a string of its own.
  const auto append = [&text](auto value) {
    char buf[32];
    buf[0] = ',';
    text.append(buf, std::to_chars(buf + 1, buf + sizeof buf, value).ptr);
  };
  const auto appendValue = [&](double v) {
    if (s.singlePrecision)
      append(static_cast<float>(v));
    else
      append(v);
  };
  for (int i = 0; i < s.points; ++i) {
    text += std::to_string(i);
    if (field) append(s.fieldAt(i));
    if (g) append(s.gValueAt(i));
    if (other) append(s.x.values[static_cast<size_t>(i)]);
    for (int b = 0; b < s.blocks(); ++b) {
      const size_t at = static_cast<size_t>(b) * s.points + i;
      appendValue(s.values[at]);
      if (s.isComplex()) appendValue(s.imaginary[at]);
    }
    text += "\r\n";
  }
  return text;
}

bool readCsvText(const std::string& name, std::string_view text, Spectra& out, std::string& error) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  RecordReader reader{text};
  std::string sample, axisNamed;
  bool noAxis = false;
  std::vector<std::string> history;
  std::vector<std::string> headerNotes;  // taken once the columns have given theirs
  while (!reader.atEnd() && text[reader.position] == '#') {
    const size_t end = std::min(text.find_first_of("\r\n", reader.position), text.size());
    const std::string_view note = text.substr(reader.position, end - reader.position);
    if (note.rfind("# ", 0) == 0) headerNotes.emplace_back(note.substr(2));
    if (note.rfind("# sample: ", 0) == 0) sample = std::string(note.substr(10));
    if (note.rfind("# " + std::string(kHistoryNote), 0) == 0)
      history.emplace_back(note.substr(2 + kHistoryNote.size()));
    if (note.rfind("# " + std::string(kAxisNote), 0) == 0)
      axisNamed = trimmed(note.substr(2 + kAxisNote.size()));
    if (trimmed(note) == "# " + std::string(kNoAxisNote)) noAxis = true;
    reader.position = end;
    reader.takeLineEnd();
  }
  std::vector<std::string> names;
  bool blank = true;
  while (blank) {
    if (reader.atEnd()) {
      error = name + ": no header row";
      return false;
    }
    if (!reader.next(names, blank, error)) {
      error = name + ": " + error;
      return false;
    }
  }
  const int headerLine = reader.line - 1;
  int pointColumn = -1, fieldColumn = -1, gColumn = -1, otherColumn = -1;
  NamedAxis otherAxis;
  std::vector<int> valueColumns;
  for (int c = 0; c < static_cast<int>(names.size()); ++c) {
    const std::string key = lowered(trimmed(names[c]));
    // The column a note line names is the X axis whatever it is called (a unit "g" gives
    // "field_g", which is no field in gauss).
    // A later column of the same name is a value column: a spectrum titled as its axis is.
    const bool named = otherColumn < 0 && !axisNamed.empty() && trimmed(names[c]) == axisNamed &&
                       isAxisColumn(axisNamed, axisNamed, otherAxis);
    int* axis = named                          ? &otherColumn
                : key == lowered(kPointColumn) ? &pointColumn
                : key == lowered(kFieldColumn) ? &fieldColumn
                : key == lowered(kGColumn)     ? &gColumn
                : axisNamed.empty() && !noAxis && c == pointColumn + 1 &&
                        isAxisColumn(trimmed(names[c]), axisNamed, otherAxis)
                    ? &otherColumn
                    : nullptr;
    if (!axis) {
      valueColumns.push_back(c);
    } else if (*axis >= 0) {
      error = name + ": line " + std::to_string(headerLine) + ": the column \"" + names[c] +
              "\" is named twice";
      return false;
    } else {
      *axis = c;
    }
  }
  if (valueColumns.empty()) {
    error = name + ": line " + std::to_string(headerLine) +
            ": no value column (only point, field_G and g_value)";
    return false;
  }

  std::vector<std::vector<double>> columns(names.size());
  std::vector<int> rowLines;
  std::vector<std::string> fields;
  while (!reader.atEnd()) {
    const int line = reader.line;
    if (!reader.next(fields, blank, error)) {
      error = name + ": " + error;
      return false;
    }
    if (blank) continue;
    if (fields.size() != names.size()) {
      error = name + ": line " + std::to_string(line) + ": " + std::to_string(fields.size()) +
              " fields, the header row has " + std::to_string(names.size());
      return false;
    }
    for (size_t c = 0; c < fields.size(); ++c) {
      double v = 0;
      if (!parseNumber(fields[c], v)) {
        error = name + ": line " + std::to_string(line) + ": \"" + fields[c] + "\" in column \"" +
                names[c] + "\" is not a number";
        return false;
      }
      columns[c].push_back(v);
    }
    rowLines.push_back(line);
  }
  if (rowLines.empty()) {
    error = name + ": no rows of values after the header row";
    return false;
  }
  if (rowLines.size() > static_cast<size_t>(INT32_MAX / 2)) {
    error = name + ": too many rows";
    return false;
  }

  Spectra s;
  s.source = name;
  s.sample = sample;
  s.history = std::move(history);
  setPoints(s, static_cast<int>(rowLines.size()));
  std::vector<std::string> valueNames;
  for (int c : valueColumns) valueNames.push_back(trimmed(names[c]));
  // Complex data: each spectrum a real column and an imaginary one.
  std::vector<int> imaginaryColumns;
  if (valueNames.size() % 2 == 0) {
    std::vector<std::string> spectra;
    std::vector<int> real;
    for (size_t k = 0; k + 1 < valueNames.size(); k += 2) {
      const std::string& re = valueNames[k];
      const std::string& im = valueNames[k + 1];
      if (!endsWith(re, kRealSuffix) || !endsWith(im, kImaginarySuffix) ||
          re.substr(0, re.size() - kRealSuffix.size()) !=
              im.substr(0, im.size() - kImaginarySuffix.size()))
        break;
      spectra.push_back(re.substr(0, re.size() - kRealSuffix.size()));
      real.push_back(valueColumns[k]);
      imaginaryColumns.push_back(valueColumns[k + 1]);
    }
    if (spectra.size() * 2 == valueNames.size()) {
      valueNames = spectra;
      valueColumns = real;
    } else {
      imaginaryColumns.clear();
    }
  }
  if (valueNames.size() == 2 && valueNames[1] == kGMarkerName) {
    s.type = DataFileType::kGMarker;
  } else if (valueNames.size() == 3 && valueNames[1] == kGMarkerName &&
             valueNames[2] == kFieldMarkerName) {
    s.type = DataFileType::kGMarkerAndField;
  } else if (valueNames.size() > 1) {
    s.type = DataFileType::kImage;
    if (!stackAxisOf(valueNames, s.y)) {
      const std::string first = " (0)";
      std::string& title = valueNames[0];
      if (endsWith(title, first)) title.resize(title.size() - first.size());
    }
  }
  if (valueNames[0] != kNoTitle) s.header.comment = pcText(valueNames[0]);
  s.values.reserve(valueColumns.size() * rowLines.size());
  for (int c : valueColumns) s.values.insert(s.values.end(), columns[c].begin(), columns[c].end());
  for (int c : imaginaryColumns)
    s.imaginary.insert(s.imaginary.end(), columns[c].begin(), columns[c].end());
  if (otherColumn >= 0) {
    otherAxis.values = columns[otherColumn];
    size_t bad = 0;
    if (!isStraight(otherAxis.values, bad)) {
      error = name + ": line " + std::to_string(rowLines[bad]) + ": " + names[otherColumn] + " " +
              shortestText(otherAxis.values[bad]) +
              " is off the straight axis from the first row's value to the last one's";
      return false;
    }
    s.x = std::move(otherAxis);
  }

  if (fieldColumn >= 0) {
    const std::vector<double>& field = columns[fieldColumn];
    if (std::any_of(field.begin(), field.end(), [](double b) { return b != 0; })) {
      size_t bad = 0;
      if (!fieldAxisOf(field, s, bad)) {
        error = name + ": line " + std::to_string(rowLines[bad]) + ": " + names[fieldColumn] + " " +
                shortestText(field[bad]) +
                " is off the straight sweep from the first row's field to the last one's (or "
                "beyond single precision)";
        return false;
      }
      if (gColumn >= 0) {
        if (!frequencyOf(columns[gColumn], s, bad)) {
          error = name + ": line " + std::to_string(rowLines[bad]) + ": " + names[gColumn] + " " +
                  shortestText(columns[gColumn][bad]) +
                  " does not follow from the field and one microwave frequency (within single "
                  "precision)";
          return false;
        }
      }
    }
  }
  // The header fields no column holds.
  for (const std::string& note : headerNotes) takeCsvHeaderNote(note, s.header);
  out = std::move(s);
  return true;
}

}  // namespace tavi::interchange
