#include "interchange/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "parameters/field_axis.h"

namespace tavi::interchange {
namespace {

constexpr std::string_view kNoTitle = "signal";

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
  for (int k = 0; k < (d + 1) / 2; ++k) x = std::nextafter(x, d % 2 ? HUGE_VALF : -HUGE_VALF);
  return x;
}

// The header whose field formula gives every value of the column exactly, when one of the floats
// next to the estimate does (a column this converter wrote); otherwise the estimate, provided
// the column is linear within a small part of a step. `bad` receives the first row off the line.
bool fieldAxisOf(const std::vector<double>& field, Spectra& s, size_t& bad) {
  const size_t n = field.size() - 1;
  const double low = field.front(), high = field.back();
  const float sweep = static_cast<float>(high - low);
  const float center = static_cast<float>(low + (high - low) / 2);
  if (!std::isfinite(sweep) || !std::isfinite(center)) {
    bad = field.size() - 1;
    return false;
  }
  ArrayHeader& h = s.header;
  for (int dc = 0; dc < 5; ++dc) {
    for (int ds = 0; ds < 5; ++ds) {
      h.fieldCenter = nearby(center, dc);
      h.fieldSweep = nearby(sweep, ds);
      if (h.fieldCenter == 0.0f) continue;
      bool exact = true;
      for (size_t i = 0; exact && i <= n; ++i)
        exact = s.fieldAt(static_cast<int>(i)) == static_cast<float>(field[i]);
      if (exact) return true;
    }
  }
  h.fieldCenter = center;
  h.fieldSweep = sweep;
  double largest = 0;
  for (double b : field) largest = std::max(largest, std::fabs(b));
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
  size_t first = g.size();
  for (size_t i = 0; i < g.size() && first == g.size(); ++i)
    if (g[i] != 0 && s.fieldAt(static_cast<int>(i)) != 0.0f) first = i;
  if (first == g.size()) {
    s.header.frequency = 0;
    return true;
  }
  const float estimate =
      static_cast<float>(g[first] * s.fieldAt(static_cast<int>(first)) / kGFactor);
  if (!std::isfinite(estimate)) {
    bad = first;
    return false;
  }
  const auto exact = [&] {
    if (s.header.frequency == 0.0f) return false;
    for (size_t i = 0; i < g.size(); ++i)
      if (s.gValueAt(static_cast<int>(i)) != static_cast<float>(g[i])) return false;
    return true;
  };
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
    for (int digits = 1; digits <= 7; ++digits) {
      s.header.frequency = typed(digits);
      if (follows(1e-6)) return true;
    }
  }
  for (int digits = 1; digits <= 9; ++digits) {
    s.header.frequency = typed(digits);
    if (exact()) return true;
  }
  for (int d = 0; d < 5; ++d) {
    s.header.frequency = nearby(estimate, d);
    if (exact()) return true;
  }
  for (int digits = 1; digits <= 7; ++digits) {
    s.header.frequency = typed(digits);
    if (follows(1e-6)) return true;
  }
  s.header.frequency = estimate;
  return follows(1e-5);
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

std::string csvText(const Spectra& s, std::vector<std::string>& notes) {
  const bool field = s.hasFieldAxis(), g = s.hasGValues();
  if (!field)
    notes.push_back(s.source + ": no field axis in the header (field center 0): no " +
                    std::string(kFieldColumn) + " or " + std::string(kGColumn) + " column");
  else if (!g)
    notes.push_back(s.source + ": no microwave frequency in the header: no " +
                    std::string(kGColumn) + " column");
  std::string text(kPointColumn);
  if (field) text += "," + std::string(kFieldColumn);
  if (g) text += "," + std::string(kGColumn);
  for (int b = 0; b < s.blocks(); ++b) text += "," + csvField(utf8Text(blockName(s, b)));
  text += "\r\n";
  text.reserve(text.size() + static_cast<size_t>(s.points) * (24 + 12 * s.blocks()));
  // Each number goes straight into the text, without a string of its own.
  const auto append = [&text](auto value) {
    char buf[32];
    buf[0] = ',';
    text.append(buf, std::to_chars(buf + 1, buf + sizeof buf, value).ptr);
  };
  for (int i = 0; i < s.points; ++i) {
    text += std::to_string(i);
    if (field) append(s.fieldAt(i));
    if (g) append(s.gValueAt(i));
    for (int b = 0; b < s.blocks(); ++b) {
      if (s.singlePrecision) {
        append(static_cast<float>(s.block(b)[i]));
      } else {
        append(s.block(b)[i]);
      }
    }
    text += "\r\n";
  }
  return text;
}

bool readCsvText(const std::string& name, std::string_view text, Spectra& out, std::string& error) {
  RecordReader reader{text};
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
  int pointColumn = -1, fieldColumn = -1, gColumn = -1;
  std::vector<int> valueColumns;
  for (int c = 0; c < static_cast<int>(names.size()); ++c) {
    const std::string key = lowered(trimmed(names[c]));
    int* axis = key == lowered(kPointColumn)   ? &pointColumn
                : key == lowered(kFieldColumn) ? &fieldColumn
                : key == lowered(kGColumn)     ? &gColumn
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
  setPoints(s, static_cast<int>(rowLines.size()));
  std::vector<std::string> valueNames;
  for (int c : valueColumns) valueNames.push_back(trimmed(names[c]));
  if (valueNames.size() == 2 && valueNames[1] == kGMarkerName) {
    s.type = DataFileType::kGMarker;
  } else if (valueNames.size() == 3 && valueNames[1] == kGMarkerName &&
             valueNames[2] == kFieldMarkerName) {
    s.type = DataFileType::kGMarkerAndField;
  } else if (valueNames.size() > 1) {
    s.type = DataFileType::kImage;
    const std::string first = " (0)";
    std::string& title = valueNames[0];
    if (title.size() >= first.size() &&
        title.compare(title.size() - first.size(), first.size(), first) == 0)
      title.resize(title.size() - first.size());
  }
  if (valueNames[0] != kNoTitle) s.header.comment = pcText(valueNames[0]);
  s.values.reserve(valueColumns.size() * rowLines.size());
  for (int c : valueColumns) s.values.insert(s.values.end(), columns[c].begin(), columns[c].end());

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
  out = std::move(s);
  return true;
}

}  // namespace tavi::interchange
