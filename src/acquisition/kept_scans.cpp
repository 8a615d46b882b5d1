#include "acquisition/kept_scans.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board/families.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/status/status.h"
#include "platform/text/code_page.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

constexpr int kNameAttempts = 100;       // YYYYMMDD-HHMMSS-Ann-2 ... -100
constexpr size_t kRowBytesPerPoint = 7;  // ",-32768"

void appendInteger(std::string& out, long long value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// The shortest text that reads back as the same float.
void appendSingle(std::string& out, float value) {
  char digits[32];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

void appendText(std::string& out, std::string_view pcText) {
  const std::string text = utf8OfPcText(pcText);
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// "YYYY-MM-DD HH:MM:SS.mmm"
std::string timeStamp(const CivilTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, static_cast<int>(t.nanosecond / 1'000'000));
  return text;
}

std::string fileName(const CivilTime& t, int array, int attempt) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-A%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, array);
  std::string name = text;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".scans.csv";
}

// The local time now and the clock's elapsedNs at it. The date is read on both sides of the
// time of day, so that midnight cannot come between them unseen.
CivilTime localTimeNow(Clock& clock, int64_t& ns) {
  for (;;) {
    const std::string before = clock.dateText();
    const double seconds = clock.secondsSinceMidnight();
    ns = clock.elapsedNs();
    const std::string date = clock.dateText();
    if (date != before) continue;
    CivilTime midnight;
    parseCivilTime(date + " 00:00:00", midnight);
    return addNanoseconds(midnight, static_cast<int64_t>(seconds * 1e9));
  }
}

const char* scanModeText(const AcquisitionSettings& a) {
  if (a.ScanMode == 1) return "fast scan";
  if (a.SpectrometerFamily == kBruker) return "IBM/Bruker scan";
  if (a.SpectrometerFamily == kVarianInternal) return "Varian internal scan";
  return "Varian external scan";
}

void appendDescription(std::string& out, const Workspace& ws, const KeptScansFile& file,
                       const CivilTime& start) {
  const AcquisitionSettings& a = ws.Acquisition;
  const ArrayHeader& h = ws.ArrayHeaders[file.array];
  const auto line = [&out](const char* key) {
    out += "# ";
    out += key;
    out += ',';
  };
  const auto number = [&](const char* key, float value) {
    line(key);
    appendSingle(out, value);
    out += "\r\n";
  };
  const auto text = [&](const char* key, std::string_view value) {
    line(key);
    appendText(out, value);
    out += "\r\n";
  };
  out += "# TAVI kept scans,1\r\n";
  line("run start");
  out += timeStamp(start) + "\r\n";
  line("array");
  appendInteger(out, file.array);
  out += "\r\n";
  line("scan mode");
  out += scanModeText(a);
  out += "\r\n";
  line("values");
  out += a.ScanMode == 1 ? "converter code minus 2048" : "referred to the scan's first point";
  out += "\r\n";
  line("points");
  appendInteger(out, file.points);
  out += "\r\n";
  line("scans");
  appendInteger(out, a.NumScans);
  out += "\r\n";
  text("user", h.user.trimmed());
  for (const KeptScansParameter& k : kKeptScansParameters) number(k.key, h.*k.field);
  text("cavity", h.cavity.trimmed());
  text("comment", h.comment.trimmed());
  out += "scan,start";
  for (int i = 0; i < file.points; ++i) {
    out += ',';
    appendInteger(out, i);
  }
  out += "\r\n";
}

// Appends the scan to the run's file, making the file at its first scan.
template <class Value>
void keepScan(Workspace& ws, Platform& p, int points, int64_t startNs, const std::vector<int>& late,
              Value value) {
  const stdfs::path& directory = p.files.kept_scans_directory;
  if (directory.empty()) return;
  AcquisitionSettings& a = ws.Acquisition;
  KeptScansFile& file = a.KeptScans;
  const int16_t array = ws.Session.CurrentArray;
  // A resumed run on another array, length or mode is a series of its own.
  if (file.array != array || file.points != points || file.scanMode != a.ScanMode)
    file = {.array = array, .points = points, .scanMode = a.ScanMode};
  if (file.failed) return;

  const bool first = file.path.empty();
  if (first) {
    const CivilTime now = localTimeNow(p.clock, file.clockNs);
    file.clockTime = now;
  }
  const CivilTime start = addNanoseconds(file.clockTime, startNs - file.clockNs);
  std::string text;
  text.reserve((static_cast<size_t>(points) + 1) * kRowBytesPerPoint * (first ? 2 : 1) +
               late.size() * kRowBytesPerPoint + 1024);
  if (first) appendDescription(text, ws, file, start);
  appendInteger(text, a.ScanIndex);
  text += ',';
  text += timeStamp(start);
  if (!late.empty()) {
    text += " late";
    for (int i : late) {
      text += ' ';
      appendInteger(text, i);
    }
  }
  for (int i = 0; i < points; ++i) {
    text += ',';
    appendInteger(text, value(i));
  }
  text += "\r\n";

  std::string reason;
  ErrorNumber error = kNoError;
  stdfs::path path = file.path;
  if (first) {
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
      path = directory / fileName(start, array, attempt);
      error = appendToHostFile(p.files, path, AppendTo::kNewFile, text, reason);
      if (error != kFileAlreadyExists) break;
    }
    if (!error) {
      file.path = path;
      showMessage(p, "Keeping the scans in " + path.string());
      if (p.status) {  // the panel names the file from the first kept scan on
        p.status->scan.keptScansFile = path.string();
        ++p.status->version;
      }
    }
  } else {
    error = appendToHostFile(p.files, path, AppendTo::kExistingFile, text, reason);
  }
  if (error) {
    file.failed = true;
    std::cerr << "tavi: cannot keep the scans in " << path.string() << " (" << reason
              << "); the run goes on without keeping them\n";
  }
}

}  // namespace

void keepSlowScan(Workspace& ws, Platform& p, int64_t startNs, const std::vector<int>& late) {
  const int points = ws.ArrayHeaders[ws.Session.CurrentArray].lastPoint + 1;
  const int16_t base = ws.ScanSamples[0];
  keepScan(ws, p, points, startNs, late,
           [&](int i) { return static_cast<int16_t>(ws.ScanSamples[i] - base); });
}

void keepFastScan(Workspace& ws, Platform& p, int points) {
  if (p.files.kept_scans_directory.empty()) return;
  const BoardState& b = ws.Board;
  const int64_t period_ns = b.pointClockPeriodUs * 1000;
  const int64_t length = int64_t{points} * period_ns;
  // A scan kept after its last late try: the points whose edge came more than 1.5 periods after
  // the one before.
  std::vector<int> late;
  if (b.lastScanLateGaps > 0)
    for (int k = 1; k < points; ++k)
      if (2 * (b.edgeTimesNs[k] - b.edgeTimesNs[k - 1]) > 3 * period_ns) late.push_back(k);
  keepScan(ws, p, points, p.clock.elapsedNs() - length, late,
           [&](int i) { return readLastScanValue(ws.Board, i); });
}

}  // namespace tavi
