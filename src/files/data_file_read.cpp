// Reading data files. The whole file is read into a scratch copy first; the arrays and headers
// change only when every item was there and valid, so a broken file changes nothing.
#include "core/error_report.h"
#include "core/menu_bar.h"
#include "files/data_file.h"
#include "files/data_file_format.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"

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

// Enter loads; any other key declines. A key typed before the question is not an answer.
bool operatorConfirms(Platform& p) {
  p.keys.poll(KeyWait::kDiscard);
  KeyPress key;
  do {
    key = p.keys.poll(KeyWait::kOperator);
  } while (key.none());
  return key.kind == KeyPress::kCharacter && key.code == kKeyEnter;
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

std::string dataFileName(const Workspace& ws, const std::string& path, int array, bool padded) {
  const FixedText<8>& name = ws.ArrayHeaders[array].fileName;
  return path + (padded ? name.text() : name.trimmed()) + ".FLS";
}

void showPointsRead(Workspace& ws, Platform& p, int k) {
  printText(p.screen, "File " + ws.ArrayHeaders[k].fileName.text() + " read into array ");
  printInteger(p.screen, k);
  printLineEnd(p.screen);
}

ReadOutcome readDataFile(Workspace& ws, Platform& p, int n, int* filled) {
  if (filled) *filled = 0;
  if (n < 0 || n > ws.MaxArray) return ReadOutcome::kNotLoaded;
  Screen& s = p.screen;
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
  // `arrays`: how many the file fills, n included. When even array 0 leaves too few after it,
  // no destination would do, and the message says what the file needs instead.
  const auto refuse = [&](int arrays) {
    const int highest = ws.MaxArray + 1 - arrays;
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
    closeReadFile(fs);
    PauseForEnter(ws, p);
    return ReadOutcome::kNotLoaded;
  };

  DataFileHead head;
  if (const int error = readDataFileTag(reader, head)) return broken(error);
  switch (head.type) {
    case DataFileType::kGMarker:
      printText(s, " File puts g-marker data in array ");
      printInteger(s, n + 1);
      printLineEnd(s);
      if (n + 1 > ws.MaxArray) return refuse(2);
      break;
    case DataFileType::kGMarkerAndField:
      printText(s, " File puts g-marker data in array ");
      printInteger(s, n + 1);
      printLineEnd(s);
      printText(s, "      and magnetic field data in array ");
      printInteger(s, n + 2);
      printLineEnd(s);
      if (n + 2 > ws.MaxArray) return refuse(3);
      break;
    case DataFileType::kImage:
      printLine(s, "Image file");
      if (const int error = readImageCount(reader, head)) return broken(error);
      if (n + head.imageCount > ws.MaxArray) return refuse(head.imageCount + 1);
      break;
    case DataFileType::kPlain:
      break;
  }

  printLine(s, "Hit RETURN to load files, any other key to abort");
  if (!operatorConfirms(p)) {
    closeReadFile(fs);
    return ReadOutcome::kNotLoaded;
  }

  clearScreen(s);
  printText(s, "Loading file " + dataFileName(ws, ws.Files.ReadPath, n, true) + " into array ");
  printInteger(s, n);
  printLineEnd(s);
  if (head.type == DataFileType::kGMarker || head.type == DataFileType::kGMarkerAndField) {
    printText(s, "G marker data into array ");
    printInteger(s, n + 1);
    if (head.type == DataFileType::kGMarkerAndField) {
      printText(s, " and field data into array ");
      printInteger(s, n + 2);
    }
    printLineEnd(s);
  }

  const int further = furtherArrays(head);
  DataFileBody body;
  if (const int error = readDataFileBody(reader, further + 1, ws.MaxPoint, body)) return broken(error);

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
  if (filled) *filled = further + 1;
  showSummary(s, ws.ArrayHeaders[n]);
  PauseForEnter(ws, p);
  closeReadFile(fs);
  return ReadOutcome::kLoaded;
}

}  // namespace tavi
