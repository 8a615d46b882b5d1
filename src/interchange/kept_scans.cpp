#include "interchange/kept_scans.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "acquisition/kept_scans.h"
#include "interchange/csv.h"

namespace tavi::interchange {
namespace {

constexpr std::string_view kVersionKey = "TAVI kept scans";
constexpr int kPointsLimit = 32768;

bool wholeNumber(std::string_view text, long long& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The mean of `sum` over `count` rows, rounded to the nearest whole number, halves to even.
long long meanHalfEven(long long sum, long long count) {
  long long q = sum / count, r = sum % count;
  if (r < 0) {  // floor division
    q -= 1;
    r += count;
  }
  if (2 * r > count || (2 * r == count && (q & 1) != 0)) q += 1;
  return q;
}

// "YYYY-MM-DD HH:MM:SS.mmm" as the header's date (mm-dd-yyyy) and time (hh:mm:ss).
bool startStamp(std::string_view start, std::string& date, std::string& time) {
  if (start.size() < 19 || start[4] != '-' || start[7] != '-' || start[10] != ' ') return false;
  date = std::string(start.substr(5, 2)) + "-" + std::string(start.substr(8, 2)) + "-" +
         std::string(start.substr(0, 4));
  time = std::string(start.substr(11, 8));
  return true;
}

}  // namespace

bool ScanSelection::holds(int scan) const {
  if (ranges.empty()) return true;
  for (const auto& [first, last] : ranges)
    if (scan >= first && scan <= last) return true;
  return false;
}

bool parseScanSelection(std::string_view text, ScanSelection& out) {
  out = {};
  if (text.empty()) return false;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view part = text.substr(start, comma - start);
    const size_t dash = part.find('-');
    long long first = 0, last = 0;
    if (dash == std::string_view::npos) {
      if (!wholeNumber(part, first)) return false;
      last = first;
    } else if (!wholeNumber(part.substr(0, dash), first) ||
               !wholeNumber(part.substr(dash + 1), last)) {
      return false;
    }
    if (first < 0 || last < first || last > INT32_MAX) return false;
    out.ranges.emplace_back(static_cast<int>(first), static_cast<int>(last));
    start = comma + 1;
  }
  return true;
}

bool isKeptScansName(std::string_view path) {
  constexpr std::string_view kEnd = ".scans.csv";
  if (path.size() < kEnd.size()) return false;
  const std::string_view end = path.substr(path.size() - kEnd.size());
  for (size_t i = 0; i < kEnd.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(end[i])) != kEnd[i]) return false;
  return true;
}

bool readKeptScansText(const std::string& name, std::string_view text,
                       const ScanSelection& chosen, Spectra& out, std::string& error,
                       std::vector<std::string>& notes) {
  const auto fail = [&](const std::string& why) {
    error = name + ": " + why;
    return false;
  };
  RecordReader reader{text};
  std::vector<std::string> fields;
  bool blank = false;
  std::map<std::string, std::string> description;
  int columnsLine = 0;
  // The description lines, then the column names.
  for (;;) {
    if (reader.atEnd()) return fail("no column names after the description lines");
    const int line = reader.line;
    if (!reader.next(fields, blank, error)) return fail(error);
    if (blank) continue;
    if (fields[0].rfind("# ", 0) == 0) {
      description[fields[0].substr(2)] = fields.size() > 1 ? fields[1] : std::string();
      continue;
    }
    columnsLine = line;
    break;
  }
  const auto key = [&](std::string_view k) -> const std::string* {
    const auto it = description.find(std::string(k));
    return it == description.end() ? nullptr : &it->second;
  };
  const std::string* version = key(kVersionKey);
  if (!version) return fail("not a kept-scans file: no \"# TAVI kept scans\" line");
  if (*version != "1") return fail("\"# TAVI kept scans\" is version " + *version + ", not 1");
  long long points = 0;
  if (!key("points") || !wholeNumber(*key("points"), points) || points < 1 ||
      points > kPointsLimit)
    return fail("\"# points\" must be a number of points from 1 to 32768");
  if (fields.size() != static_cast<size_t>(points) + 2 || fields[0] != "scan" ||
      fields[1] != "start")
    return fail("line " + std::to_string(columnsLine) + ": the column names are not scan, start and " +
                std::to_string(points) + " points");

  // A header holds single-precision numbers: a parameter outside them would be written as
  // Inf into files no reader takes.
  ArrayHeader parameters;
  for (const KeptScansParameter& k : kKeptScansParameters) {
    double v = 0;
    const std::string* t = key(k.key);
    if (!t) continue;
    if (!parseNumber(*t, v) || !std::isfinite(static_cast<float>(v)))
      return fail("\"# " + std::string(k.key) + "\" is " + *t +
                  ", not a number a header holds (single precision)");
    parameters.*k.field = static_cast<float>(v);
  }

  std::vector<long long> sums(static_cast<size_t>(points), 0);
  long long rows = 0;
  std::set<int> seen;
  std::string firstStart;
  while (!reader.atEnd()) {
    const int line = reader.line;
    if (!reader.next(fields, blank, error)) return fail(error);
    if (blank) continue;
    const std::string at = "line " + std::to_string(line) + ": ";
    // A last line cut short by a power failure in the middle of its write ends the file.
    if (reader.atEnd() && text.back() != '\n') {
      notes.push_back(name + ": " + at + "an unfinished last row is left out");
      break;
    }
    if (fields.size() != static_cast<size_t>(points) + 2)
      return fail(at + std::to_string(fields.size()) + " fields where a scan's row has " +
                  std::to_string(points + 2));
    long long scan = 0;
    if (!wholeNumber(fields[0], scan) || scan < 0 || scan > INT32_MAX)
      return fail(at + "the scan index \"" + fields[0] + "\" is not a whole number from 0");
    if (!chosen.holds(static_cast<int>(scan))) continue;
    for (long long i = 0; i < points; ++i) {
      long long v = 0;
      if (!wholeNumber(fields[static_cast<size_t>(i) + 2], v) || v < -65536 || v > 65536)
        return fail(at + "point " + std::to_string(i) + " is not a scan's whole-number value");
      sums[static_cast<size_t>(i)] += v;
    }
    if (rows == 0) firstStart = fields[1];
    ++rows;
    seen.insert(static_cast<int>(scan));
  }
  if (rows == 0) return fail("no scan of the file is among the chosen ones");

  out = Spectra{};
  out.source = name;
  setPoints(out, static_cast<int>(points));
  out.values.resize(static_cast<size_t>(points));
  for (size_t i = 0; i < sums.size(); ++i)
    out.values[i] = static_cast<double>(std::clamp(meanHalfEven(sums[i], rows), -32767LL, 32767LL));

  ArrayHeader& h = out.header;
  for (const KeptScansParameter& k : kKeptScansParameters) h.*k.field = parameters.*k.field;
  if (const std::string* t = key("user")) h.user = pcText(*t);
  if (const std::string* t = key("cavity")) h.cavity = pcText(*t);
  if (const std::string* t = key("comment")) h.comment = pcText(*t);
  std::string date, time;
  if (startStamp(firstStart, date, time)) {
    h.date = date;
    h.time = time;
  }

  notes.push_back(name + ": " + std::to_string(rows) + " scan" + (rows == 1 ? "" : "s") +
                  " averaged");
  if (!chosen.ranges.empty()) {
    long long missing = 0;
    for (const auto& [first, last] : chosen.ranges)
      for (long long k = first; k <= last && missing <= 1000000; ++k)
        if (!seen.count(static_cast<int>(k))) ++missing;
    if (missing > 0)
      notes.push_back(name + ": " + std::to_string(missing) +
                      " of the chosen scan indices are not in the file");
  }
  return true;
}

}  // namespace tavi::interchange
