// Reading data files. The whole file is read into a scratch copy first; the arrays and headers
// change only when every item was there and valid, so a broken file changes nothing.
#include <cstdio>
#include <string_view>

#include "core/error_report.h"
#include "core/menu_bar.h"
#include "files/data_file.h"
#include "datafile/data_file_format.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "parameters/field_axis.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

// A file opened for reading loses nothing at its close, whatever the close says.
void closeReadFile(FileSystem& fs) { ignoreError(closeFile(fs, kDataFileNumber)); }

void printLine(Screen& s, const std::string& text) {
  printText(s, text);
  printLineEnd(s);
}

void printLabelled(Screen& s, const char* label, float value) {
  printText(s, label);
  printSingle(s, value);
}

void showSummary(Screen& s, const ArrayHeader& h) {
  printLine(s, "Comments " + h.comment.text());
  printLine(s, "Spectrometer parameters are .. ");
  printLabelled(s, "FC=", h.fieldCenter);
  printLabelled(s, "FS=", h.fieldSweep);
  printLabelled(s, "RG=", h.recGain);
  printLabelled(s, "ST=", h.scanTime);
  printLabelled(s, "MA=", h.modAmp);
  printLabelled(s, "PH=", h.recPhase);
  printLineEnd(s);
  printLabelled(s, "FQ=", h.frequency);
  printLabelled(s, "PW=", h.power);
  printText(s, "Size=");
  printInteger(s, h.lastPoint + 1);
  printLine(s, " points.");
  printLine(s, "CV=" + h.cavity.text());
  printLine(s, "Name " + h.user.text());
  printLine(s, "Time = " + h.time.text() + "  Date = " + h.date.text());
}

}  // namespace

std::string dataFileName(const Workspace& ws, const std::string& path, int array, bool padded,
                         std::string_view extension) {
  const FixedText<8>& name = ws.ArrayHeaders[array].fileName;
  return path + (padded ? name.text() : name.trimmed()) + std::string(extension);
}

void showPointsRead(Workspace& ws, Platform& p, int k) {
  printText(p.screen, "File " + ws.ArrayHeaders[k].fileName.text() + " read into array ");
  printInteger(p.screen, k);
  printLineEnd(p.screen);
}

void showWhereBlocksGo(Platform& p, int n, DataFileType type) {
  Screen& s = p.screen;
  switch (type) {
    case DataFileType::kGMarker:
    case DataFileType::kGMarkerAndField:
      printText(s, " File puts g-marker data in array ");
      printInteger(s, n + 1);
      printLineEnd(s);
      if (type == DataFileType::kGMarker) break;
      printText(s, "      and magnetic field data in array ");
      printInteger(s, n + 2);
      printLineEnd(s);
      break;
    case DataFileType::kImage:
      printLine(s, "Image file");
      break;
    case DataFileType::kPlain:
      break;
  }
}

bool roomForBlocks(Workspace& ws, Platform& p, int n, int further) {
  if (n + static_cast<long long>(further) <= ws.MaxArray) return true;
  Screen& s = p.screen;
  // When even array 0 leaves too few after it, no destination would do, and the message says
  // what the file needs instead.
  const long long arrays = static_cast<long long>(further) + 1;
  const long long highest = ws.MaxArray + 1 - arrays;
  if (highest >= 0) {
    printText(s, "Can only load arrays 0 to ");
    printInteger(s, highest);
  } else {
    printText(s, "The file needs");
    printInteger(s, arrays);
    printText(s, "arrays, the workspace has only");
    printInteger(s, ws.MaxArray + 1);
  }
  printLineEnd(s);
  PauseForEnter(ws, p);
  return false;
}

// Enter loads; any other key declines. A key typed before the question is not an answer.
bool operatorConfirmsLoading(Platform& p) {
  printLine(p.screen, "Hit RETURN to load files, any other key to abort");
  static const std::vector<KeyHelp> kLoadKeys = {
      {"Enter", "load the file into the arrays named above"},
      {"Other keys", "load nothing: the arrays keep what they hold"}};
  const StatusScope shown(p, "Hit RETURN to load files, any other key to abort", kLoadKeys);
  p.keys.poll(KeyWait::kDiscard);
  KeyPress key;
  do {
    key = p.keys.poll(KeyWait::kOperator);
  } while (key.none());
  return key.kind == KeyPress::kCharacter && key.code == kKeyEnter;
}

void showLoading(Platform& p, int n, DataFileType type, const std::string& shownName,
                 const std::string& note) {
  Screen& s = p.screen;
  clearScreen(s);
  printText(s, "Loading file " + shownName + " into array ");
  printInteger(s, n);
  printLineEnd(s);
  if (!note.empty()) printLine(s, note);
  if (type == DataFileType::kGMarker || type == DataFileType::kGMarkerAndField) {
    printText(s, "G marker data into array ");
    printInteger(s, n + 1);
    if (type == DataFileType::kGMarkerAndField) {
      printText(s, " and field data into array ");
      printInteger(s, n + 2);
    }
    printLineEnd(s);
  }
}

void showKeptPoints(Platform& p, const ArrayHeader& kept, int filePoints) {
  const int points = kept.lastPoint + 1;
  if (points >= filePoints) return;
  std::string line = "Kept points 0 to " + std::to_string(points - 1) + " of " +
                     std::to_string(filePoints);
  if (kept.fieldCenter != 0.0f) {
    char field[64];
    std::snprintf(field, sizeof field, ": field %.1f to %.1f G",
                  static_cast<double>(fieldAt(kept, kept.lastPoint, 0)),
                  static_cast<double>(fieldAt(kept, kept.lastPoint, kept.lastPoint)));
    line += field;
  }
  printLine(p.screen, line);
}

void storeLoadedArrays(Workspace& ws, Platform& p, int n, int further, const DataFileBody& body) {
  // The file is complete: every array it names receives the header and its block.
  for (int b = 0; b <= further; ++b) {
    const int k = n + b;
    ArrayHeader& target = ws.ArrayHeaders[k];
    if (b == 0) {
      const FixedText<8> name = target.fileName;  // not in the file; set by the caller
      target = body.header;
      target.fileName = name;
    } else {
      target = ws.ArrayHeaders[n];
    }
    const int16_t* block = body.values.data() + static_cast<size_t>(b) * body.pointsKept;
    for (int i = 0; i < body.pointsKept; ++i) ws.sample(k, i) = block[i];
    showPointsRead(ws, p, k);
  }
  showSummary(p.screen, ws.ArrayHeaders[n]);
  PauseForEnter(ws, p);
}

ReadOutcome readDataFile(Workspace& ws, Platform& p, int n, int* filled) {
  if (filled) *filled = 0;
  if (n < 0 || n > ws.MaxArray) return ReadOutcome::kNotLoaded;
  FileSystem& fs = p.files;
  ws.Session.LastError = 32767;
  if (const int error = openForReading(fs, kDataFileNumber,
                                       dataFileName(ws, ws.Files.ReadPath, n),
                                       kLargestDataFileBytes)) {
    ReportError(ws, p, error);
    closeReadFile(fs);
    return ReadOutcome::kNotLoaded;
  }
  ItemReader& reader = fs.open_files.at(kDataFileNumber).reader;
  const auto broken = [&](int error) {
    ReportError(ws, p, error);
    closeReadFile(fs);
    return ReadOutcome::kBroken;
  };
  const auto notLoaded = [&] {
    closeReadFile(fs);
    return ReadOutcome::kNotLoaded;
  };

  DataFileHead head;
  if (const int error = readDataFileTag(reader, head)) return broken(error);
  showWhereBlocksGo(p, n, head.type);
  if (head.type == DataFileType::kImage)
    if (const int error = readImageCount(reader, head)) return broken(error);
  const int further = furtherArrays(head);
  if (!roomForBlocks(ws, p, n, further)) return notLoaded();
  if (!operatorConfirmsLoading(p)) return notLoaded();
  showLoading(p, n, head.type, dataFileName(ws, ws.Files.ReadPath, n, true));

  DataFileBody body;
  if (const int error = readDataFileBody(reader, further + 1, ws.MaxPoint, body))
    return broken(error);
  showKeptPoints(p, body.header, body.fileLastPoint + 1);
  storeLoadedArrays(ws, p, n, further, body);
  if (filled) *filled = further + 1;
  closeReadFile(fs);
  return ReadOutcome::kLoaded;
}

}  // namespace tavi
