#include "interchange/kept_scans.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <map>
#include <set>

#include "acquisition/kept_scans.h"
#include "interchange/csv.h"

namespace tavi::interchange {
namespace {

constexpr std::string_view kVersionKey = "TAVI kept scans";
// The message in columns spells this number out, so the two have to change together.
constexpr int kPointsLimit = 32768;

bool wholeNumber(std::string_view text, long long& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars takes a minus sign but no plus, so a plus is skipped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text has to be used up: "12.0", an empty field and a number beyond 64 bits all fail.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The mean of `sum` over `count` rows, rounded to the nearest whole number, halves to even.
long long meanHalfEven(long long sum, long long count) {
  // C++ division cuts toward zero, so a negative remainder is turned into floor division first.
  // For -7 over 2, q = -3 and r = -1 become -4 and 1; the tie then stays at the even -4. For 7
  // over 2, the tie at q = 3 goes up to 4. `count` must be above zero.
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
  // On false neither output is touched, and finish then leaves the header's date and time as they
  // were. Anything after the seconds is dropped.
  if (start.size() < 19 || start[4] != '-' || start[7] != '-' || start[10] != ' ') return false;
  date = std::string(start.substr(5, 2)) + "-" + std::string(start.substr(8, 2)) + "-" +
         std::string(start.substr(0, 4));
  time = std::string(start.substr(11, 8));
  return true;
}

}  // namespace

// Both ends of a range belong to it, and a selection without ranges takes every scan.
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
  // "1-5,8" gives the ranges 1 to 5 and 8 to 8. The test is <= so that a comma at the end leads to
  // one more, empty part, which is refused, as is "1,,3".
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
    // The upper bound keeps the casts to int below in range. Ranges may overlap or repeat; finish
    // allows for that when it counts.
    if (first < 0 || last < first || last > INT32_MAX) return false;
    out.ranges.emplace_back(static_cast<int>(first), static_cast<int>(last));
    start = comma + 1;
  }
  return true;
}

bool isKeptScansName(std::string_view path) {
  constexpr std::string_view kEnd = ".scans.csv";
  if (path.size() < kEnd.size()) return false;
  // Only the path's characters are put in lower case, so kEnd itself has to stay in lower case.
  const std::string_view end = path.substr(path.size() - kEnd.size());
  for (size_t i = 0; i < kEnd.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(end[i])) != kEnd[i]) return false;
  return true;
}

namespace {

// One reading of a kept-scans file, a record at a time: the description lines, the column names,
// then the rows, summed as they come, so that memory holds one row whatever the file's length.
struct KeptScansReading {
  KeptScansReading(const std::string& n, const ScanSelection& c, std::string& e,
                   std::vector<std::string>& o)
      : name(n), chosen(c), error(e), notes(o) {}
  const std::string name;
  const ScanSelection chosen;
  // `error` and `notes` belong to the caller and must outlive the reading; the name and the
  // selection are copies.
  std::string& error;
  std::vector<std::string>& notes;

  bool inRows = false;
  // Key and value of each description line; a key given twice keeps the later value.
  std::map<std::string, std::string> description;
  // Gathered at the column names and copied over in finish, which starts from an empty Spectra.
  ArrayHeader parameters;
  long long points = 0;
  // One sum per point over the chosen rows. Values are at most 65536 in size, so 64 bits would
  // take more than 10^14 rows to overflow.
  std::vector<long long> sums;
  // `rows` counts the rows summed and is the divisor of the mean; `rowsInFile` counts the complete
  // rows, chosen or not.
  long long rows = 0, rowsInFile = 0;
  long long largestScan = -1;
  // The distinct indices among the rows summed. An index that occurs twice adds to `rows` twice
  // but stands here once.
  std::set<int> seen;
  std::string firstStart;
  bool cutShort = false;
  std::vector<std::string> fields;

  // Returns false so that callers can report and leave in one statement.
  bool fail(const std::string& why) {
    error = name + ": " + why;
    return false;
  }
  const std::string* key(std::string_view k) const {
    const auto it = description.find(std::string(k));
    return it == description.end() ? nullptr : &it->second;
  }

  // The description ends at the column names: check what it says.
  bool columns(int line) {
    const std::string* version = key(kVersionKey);
    if (!version) return fail("not a kept-scans file: no \"# TAVI kept scans\" line");
    if (*version != "1") return fail("\"# TAVI kept scans\" is version " + *version + ", not 1");
    // The order of the tests matters: the key has to exist before its text is parsed, and the
    // limit holds before `sums` is sized from it.
    if (!key("points") || !wholeNumber(*key("points"), points) || points < 1 ||
        points > kPointsLimit)
      return fail("\"# points\" must be a number of points from 1 to 32768");
    if (fields.size() != static_cast<size_t>(points) + 2 || fields[0] != "scan" ||
        fields[1] != "start")
      return fail("line " + std::to_string(line) + ": the column names are not scan, start and " +
                  std::to_string(points) + " points");
    // A header holds single-precision numbers: a parameter outside them would be written as
    // Inf into files no reader takes.
    for (const KeptScansParameter& k : kKeptScansParameters) {
      double v = 0;
      const std::string* t = key(k.key);
      // A parameter the file does not mention keeps the value ArrayHeader starts with.
      if (!t) continue;
      if (!parseNumber(*t, v) || !std::isfinite(static_cast<float>(v)))
        return fail("\"# " + std::string(k.key) + "\" is " + *t +
                    ", not a number a header holds (single precision)");
      parameters.*k.field = static_cast<float>(v);
    }
    // From here on each record is a scan's row, and `sums` has one entry per point.
    sums.assign(static_cast<size_t>(points), 0);
    inRows = true;
    return true;
  }

  // One record's text, its first line's number, and whether a line end closes it (a last row
  // without one was cut short by a power failure in the middle of its write).
  bool record(std::string_view text, int line, bool closed) {
    RecordReader reader{text};
    bool blank = false;
    if (!reader.next(fields, blank, error)) {
      // The reader counts lines from the record's start.
      const size_t colon = error.find(':');
      const int at = colon != std::string::npos && error.rfind("line ", 0) == 0
                         ? std::atoi(error.c_str() + 5) + line - 1
                         : line;
      return fail("line " + std::to_string(at) +
                  (colon != std::string::npos ? error.substr(colon) : ": " + error));
    }
    if (blank) return true;
    if (!inRows) {
      if (fields[0].rfind("# ", 0) == 0) {
        description[fields[0].substr(2)] = fields.size() > 1 ? fields[1] : std::string();
        return true;
      }
      return columns(line);
    }
    const std::string at = "line " + std::to_string(line) + ": ";
    if (!closed) {
      notes.push_back(name + ": " + at + "an unfinished last row is left out");
      cutShort = true;
      return true;
    }
    if (fields.size() != static_cast<size_t>(points) + 2)
      return fail(at + std::to_string(fields.size()) + " fields where a scan's row has " +
                  std::to_string(points + 2));
    long long scan = 0;
    if (!wholeNumber(fields[0], scan) || scan < 0 || scan > INT32_MAX)
      return fail(at + "the scan index \"" + fields[0] + "\" is not a whole number from 0");
    ++rowsInFile;
    largestScan = std::max(largestScan, scan);
    if (!chosen.holds(static_cast<int>(scan))) return true;
    for (long long i = 0; i < points; ++i) {
      long long v = 0;
      if (!wholeNumber(fields[static_cast<size_t>(i) + 2], v) || v < -65536 || v > 65536)
        return fail(at + "point " + std::to_string(i) + " is not a scan's whole-number value");
      sums[static_cast<size_t>(i)] += v;
    }
    if (rows == 0) firstStart = fields[1];
    // Late points, after the start's 23 characters: the scan's average merged two periods
    // there, which whoever chose the rows should know.
    if (const size_t mark = fields[1].find(" late "); mark != std::string::npos)
      notes.push_back(name + ": scan " + std::to_string(scan) + " has late points at " +
                      fields[1].substr(mark + 6));
    ++rows;
    seen.insert(static_cast<int>(scan));
    return true;
  }

  bool finish(Spectra& out) {
    if (!inRows) return fail("no column names after the description lines");
    // Also keeps meanHalfEven from dividing by zero.
    if (rows == 0) return fail("no scan of the file is among the chosen ones");
    out = Spectra{};
    out.source = name;
    setPoints(out, static_cast<int>(points));
    out.values.resize(static_cast<size_t>(points));
    // Rows may hold values up to 65536 either way, but a mean is limited to 32767 either way:
    // 40000 becomes 32767.
    for (size_t i = 0; i < sums.size(); ++i)
      out.values[i] =
          static_cast<double>(std::clamp(meanHalfEven(sums[i], rows), -32767LL, 32767LL));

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
    // The chosen indices, each counted once however the ranges overlap, less those found.
    if (!chosen.ranges.empty()) {
      // Widened to 64 bits so that reached + 1 cannot overflow after a range that ends at
      // INT32_MAX.
      std::vector<std::pair<long long, long long>> ranges(chosen.ranges.begin(),
                                                          chosen.ranges.end());
      std::sort(ranges.begin(), ranges.end());
      // `reached` is the highest index counted so far, and -1 lets index 0 count. For 1-5 and 3-8
      // the first adds 5, the second only 6 to 8, so `count` is 8.
      long long count = 0, reached = -1;
      for (const auto& [first, last] : ranges) {
        const long long from = std::max(first, reached + 1);
        if (last >= from) count += last - from + 1;
        reached = std::max(reached, last);
      }
      const long long missing = count - static_cast<long long>(seen.size());
      if (missing > 0)
        notes.push_back(name + ": " + std::to_string(missing) + " of the " +
                        std::to_string(count) + " chosen scan indices are not in the file, " +
                        "which holds " + std::to_string(rowsInFile) + " scan" +
                        (rowsInFile == 1 ? "" : "s") +
                        (largestScan >= 0 ? " (indices up to " + std::to_string(largestScan) + ")"
                                          : std::string()));
    }
    return true;
  }
};

// Cuts pieces of text into whole records: a record ends at a line end outside double quotes.
// A record that lies whole in its piece is handed as it lies there; only a record that a piece's
// end cuts in two is kept, in `pending`, until its end comes.
struct RecordCutter {
  explicit RecordCutter(KeptScansReading& r) : reading(r) {}
  KeptScansReading& reading;
  std::string pending;      // the start of a record that an earlier piece ended in
  bool pendingCR = false;   // `pending` ends in a CR outside quotes: an LF may come next
  bool quoted = false;
  int line = 1;
  bool first = true;
  bool failed = false;

  static int lineEnds(std::string_view text) {
    int n = 0;
    // A CR LF pair counts once, at its LF; a CR alone counts as a line end of its own.
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
        ++n;
    return n;
  }

  bool hand(std::string_view text, bool closed) {
    // A byte-order mark before the first record is no part of the text.
    if (first) {
      first = false;
      if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    }
    if (!reading.record(text, line, closed)) {
      failed = true;
      return false;
    }
    line += lineEnds(text);
    return true;
  }

  // The record that ends at piece[end - 1], begun at piece[start] or in `pending`.
  bool handThrough(std::string_view piece, size_t start, size_t end) {
    if (pending.empty()) return hand(piece.substr(start, end - start), true);
    pending.append(piece.substr(start, end - start));
    const bool handed = hand(pending, true);
    pending.clear();
    return handed;
  }

  bool feed(std::string_view piece) {
    if (failed) return false;
    size_t start = 0, i = 0;
    if (pendingCR) {
      pendingCR = false;
      if (!piece.empty() && piece[0] == '\n') i = 1;
      if (!handThrough(piece, 0, i)) return false;
      start = i;
    }
    for (; i < piece.size(); ++i) {
      const char c = piece[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == '\n' || c == '\r')) {
        if (c == '\r') {
          if (i + 1 >= piece.size()) {
            pendingCR = true;  // the record is whole, but its LF may be in the next piece
            break;
          }
          if (piece[i + 1] == '\n') ++i;
        }
        if (!handThrough(piece, start, i + 1)) return false;
        start = i + 1;
      }
    }
    pending.append(piece.substr(std::min(start, piece.size())));
    // No row of a kept-scans file comes near this: the rest is not one.
    if (pending.size() > kLargestRecordBytes) {
      failed = true;
      return reading.fail("line " + std::to_string(line) + ": a record longer than " +
                          std::to_string(kLargestRecordBytes) + " bytes");
    }
    return true;
  }

  bool finish(Spectra& out) {
    if (failed) return false;
    if (!pending.empty() && !hand(pending, pendingCR)) return false;
    return reading.finish(out);
  }

  static constexpr size_t kLargestRecordBytes = 4u << 20;
};

}  // namespace

struct KeptScansStream::State {
  State(const std::string& name, const ScanSelection& chosen, std::string& error,
        std::vector<std::string>& notes)
      : reading(name, chosen, error, notes), cutter(reading) {}
  // Must be declared before `cutter`, which keeps a reference to it; members are built in the
  // order of their declaration.
  KeptScansReading reading;
  RecordCutter cutter;
};

// `out`, `error` and `notes` are used until finish returns, so the caller has to keep them alive
// that long.
KeptScansStream::KeptScansStream(const std::string& name, const ScanSelection& chosen,
                                 Spectra& out, std::string& error,
                                 std::vector<std::string>& notes)
    : state_(std::make_unique<State>(name, chosen, error, notes)), out_(out) {}

// Defined here because destroying the unique_ptr needs the complete State, which only this source
// file has.
KeptScansStream::~KeptScansStream() = default;

bool KeptScansStream::feed(std::string_view piece) { return state_->cutter.feed(piece); }

bool KeptScansStream::finish() { return state_->cutter.finish(out_); }

bool readKeptScansText(const std::string& name, std::string_view text,
                       const ScanSelection& chosen, Spectra& out, std::string& error,
                       std::vector<std::string>& notes) {
  // The whole text goes through the same path as a single piece, so both ways of reading give the
  // same result and messages.
  KeptScansStream stream(name, chosen, out, error, notes);
  return stream.feed(text) && stream.finish();
}

}  // namespace tavi::interchange
