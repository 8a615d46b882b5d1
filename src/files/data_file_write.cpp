// Writing data files and ASCII files.
#include <algorithm>
#include <string_view>

#include "core/error_report.h"
#include "files/data_file.h"
#include "datafile/data_file_format.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

// A run of writes to one file that stops at the first failure and keeps its error number.
struct ItemWriter {
  FileSystem& fs;
  int number;
  int error = 0;

  void text(std::string_view t) {
    if (!error) error = writeText(fs, number, t);
  }
  void integer(long long v) {
    if (!error) error = writeInteger(fs, number, v);
  }
  void lineEnd() {
    if (!error) error = writeLineEnd(fs, number);
  }
};

}  // namespace

int chooseDataFileType(Workspace& ws, int array) {
  ws.Files.FileKind = 0;
  if (ws.Acquisition.SequentialArrays > 0)
    return array + ws.Acquisition.SequentialArrays <= ws.MaxArray ? ws.Acquisition.SequentialArrays
                                                                  : kNotAnImage;
  const int markers = ws.Acquisition.MarkerMode == 8                                         ? 1
                      : (ws.Acquisition.MarkerMode == 16 || ws.Acquisition.MarkerMode == 24) ? 2
                                                                                             : 0;
  if (array + markers <= ws.MaxArray) ws.Files.FileKind = static_cast<int16_t>(markers);
  return kNotAnImage;
}

DataFileType savedDataFileType(const Workspace& ws, int imageCount) {
  if (imageCount != kNotAnImage) return DataFileType::kImage;
  if (ws.Files.FileKind == 1) return DataFileType::kGMarker;
  if (ws.Files.FileKind == 2) return DataFileType::kGMarkerAndField;
  return DataFileType::kPlain;
}

void stampForWriting(const Workspace& ws, Platform& p, ArrayHeader& h) {
  h.user = ws.Session.UserName;
  h.date = p.clock.dateText();
  h.time = p.clock.timeText();
  replaceBlankField(h.user);
  replaceBlankField(h.cavity);
  replaceBlankField(h.comment);
}

bool writeDataHeader(Workspace& ws, Platform& p, int array, int imageCount) {
  const DataFileType type = savedDataFileType(ws, imageCount);
  ArrayHeader& h = ws.ArrayHeaders[array];
  stampForWriting(ws, p, h);

  ItemWriter w{p.files, kDataFileNumber};
  w.text(dataFileHeaderText(h, type, imageCount));
  if (w.error) ReportError(ws, p, w.error);
  return w.error == 0;
}

bool writePoints(Workspace& ws, Platform& p, int array, int lastPoint) {
  const ArrayHeader& h = ws.ArrayHeaders[array];
  const int last = std::min<int>(lastPoint == kOwnLastPoint ? h.lastPoint : lastPoint, ws.MaxPoint);
  ws.Session.LastError = 0;
  for (int i = 0; i <= last; ++i) {
    ItemWriter w{p.files, kDataFileNumber};
    w.integer(ws.sample(array, i));
    w.lineEnd();
    if (w.error) {
      ReportError(ws, p, w.error);
      ignoreError(
          closeAllFiles(p.files));  // a failed file leaves its old contents; nothing more to report
      return false;
    }
  }
  // The values must be on the disk before the message says they are.
  if (const int error = flushFile(p.files, kDataFileNumber)) {
    ReportError(ws, p, error);
    ignoreError(closeAllFiles(p.files));
    return false;
  }
  Screen& s = p.screen;
  printText(
      s, "File " + h.fileName.text() + " written on drive " + ws.Files.WritePath + " from array ");
  printInteger(s, array);
  printText(s, ".");
  printLineEnd(s);
  return true;
}

void showWrittenMessage(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  clearTextWindow(s);
  ignoreError(locate(s, 1, 1));
  const int k = ws.Files.SaveArray;
  const std::string name =
      k >= 0 && k <= ws.MaxArray ? ws.ArrayHeaders[k].fileName.text() : std::string();
  printText(s, "File " + name + " written to " + ws.Files.WritePath + " from array ");
  printInteger(s, k);
  printText(s, ".");
  printLineEnd(s);
}

}  // namespace tavi
