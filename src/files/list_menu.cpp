#include "files/list_menu.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_report.h"
#include "core/menu_bar.h"
#include "core/way_out.h"
#include "display/display.h"
#include "files/data_file.h"
#include "files/file_menu.h"
#include "datafile/data_file_format.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"
#include "platform/text/code_page.h"

namespace tavi {
namespace {

// The file as the directory listing names it: base name in capitals and ".FLS".
std::string listedName(const DirectoryEntry& entry) { return pcCapitals(entry.name) + ".FLS"; }

const MenuItem kListMenuItems[] = {
    {3, " EXIT to MAIN MENU"},
    {4, " List Disk Files"},
    {5, " Switch Directory"},
    {6, " List Data Arrays"},
};

// The listing holds at most this many files, as the shell's listing was read.
constexpr size_t kMostFilesListed = 999;

void printLine(Screen& s, std::string_view text) {
  printText(s, text);
  printLineEnd(s);
}

void printLabelled(Screen& s, const char* label, float value) {
  printText(s, label);
  printSingle(s, value);
}

// "FC=" .. "MA=" on one line and "PH=" .. "PW=" on the next, a print zone each.
void showParameters(Screen& s, const float (&v)[8]) {
  const char* labels[] = {"FC=", "FS=", "RG=", "ST=", "MA=", "PH=", "FQ=", "PW="};
  for (int k = 0; k < 8; ++k) {
    printLabelled(s, labels[k], v[k]);
    if (k == 4 || k == 7) printLineEnd(s);
    else printZone(s);
  }
}

void showSize(Screen& s, int lastPoint, const std::string& cavity) {
  printText(s, "Size=");
  printInteger(s, lastPoint + 1);
  printText(s, " points.");
  printZone(s);
  printLine(s, "CV=" + cavity);
}

constexpr const char* kDiskFilesPause = "Hit ENTER to continue, any other key to exit ";
constexpr const char* kArraysPause = "Hit ENTER to continue, any other key to exit.";

// A line of text after the pause; true when the operator typed anything.
bool pauseAndAsk(Platform& p, const char* question) {
  printText(p.screen, question);
  const bool stop = !lineInput(p, "", AnswerMarker::kNone).empty();
  clearScreen(p.screen);
  return stop;
}

void showFileSummary(Screen& s, const std::string& file, const DataFileSummary& d) {
  printLine(s, "Filename = " + file);
  printText(s, "Time = " + d.time);
  printZone(s);
  printLine(s, "Date = " + d.date);
  printLine(s, "Spectrometer parameters are .. ");
  showParameters(s, d.parameters);
  showSize(s, d.lastPoint, d.cavity);
  if (d.type == DataFileType::kGMarker || d.type == DataFileType::kGMarkerAndField) {
    printText(s, "Field-frequency data ");
    printZone(s);
    if (d.type == DataFileType::kGMarkerAndField) printLine(s, "Field marker data");
  }
  printLine(s, "Comments = " + d.comment);
  printLineEnd(s);
}

// Reads the summary items of one file; false (reported) when it cannot be read.
bool readSummary(Workspace& ws, Platform& p, const std::filesystem::path& hostPath,
                 DataFileSummary& d) {
  const int opened =
      openHostFileForReading(p.files, kDataFileNumber, hostPath, kLargestDataFileBytes);
  if (reportIfFailed(ws, p, opened)) return false;
  const int error = readDataFileSummary(p.files.open_files.at(kDataFileNumber).reader, d);
  ignoreError(closeFile(p.files, kDataFileNumber));  // read only: nothing to lose
  return !reportIfFailed(ws, p, error);
}

}  // namespace

void listMenu(Workspace& ws, Platform& p) {
  int selection = 4;
  for (;;) {
    const std::string title = "LIST MENU   Directory = " +
                              (ws.Files.ListUsesReadPath ? ws.Files.ReadPath : ws.Files.WritePath);
    drawMenu(p, title, kListMenuItems);
    SelectItem(ws, p, 3, 6, selection);
    switch (selection) {
      case 3: return;
      case 4: RunWithWayOut(ws, p, [&] { listDiskFiles(ws, p); }); break;
      case 5:
        ws.Files.ListUsesReadPath = static_cast<int16_t>(ws.Files.ListUsesReadPath ? 0 : -1);
        break;
      case 6: RunWithWayOut(ws, p, [&] { listArrays(ws, p); }); break;
      default: break;
    }
  }
}

void listDiskFiles(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  const BorrowedScreen borrowed(ws, p);
  const NotesScope note(
      p, {"A summary of each data file NAME.FLS (\" Read data\" loads it by NAME alone); then "
          "the BES3T pairs (NAME.DSC with NAME.DTA) and CSV files by name, which \" Read data\" "
          "loads by NAME.DSC and NAME.CSV, the extension typed",
          "At a pause: Enter for more, any text and Enter to stop"});
  clearScreen(s);
  const std::string directory = ws.Files.ListUsesReadPath ? ws.Files.ReadPath : ws.Files.WritePath;
  std::vector<DirectoryEntry> entries;
  ResolvedPath resolved;
  int error = resolvePath(p.files, directory, resolved);
  if (!error) error = listMatchingFiles(p.files, directory + "*.FLS", entries);
  // No data file in the directory: the listing is empty and ends at once.
  if (error && error != kFileNotFound) ReportError(ws, p, error);
  bool stop = false;
  bool unread = false;  // summaries shown since the last pause
  for (size_t i = 0; i < entries.size() && i < kMostFilesListed && !stop; ++i) {
    // Opened by its host name in the directory found, so that a name is never read as a path.
    const std::filesystem::path hostPath = resolved.host / entries[i].host_name;
    DataFileSummary summary;
    if (readSummary(ws, p, hostPath, summary)) {
      showFileSummary(s, directory + listedName(entries[i]), summary);
      unread = true;
    }
    if ((i + 1) % 3 == 0) {
      stop = pauseAndAsk(p, kDiskFilesPause);
      unread = false;
    }
  }
  // The files of other programs " Read data" takes, by name, after the summaries.
  if (!stop && listOtherFiles(ws, p, directory)) unread = true;
  // The display comes back over the screen: the last summaries wait to be read first.
  if (unread) pauseAndAsk(p, kDiskFilesPause);
}

void listArrays(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  const BorrowedScreen borrowed(ws, p);
  clearScreen(s);
  ignoreError(locate(s, 1, 1));
  for (int k = 0; k <= ws.MaxArray; ++k) {
    const ArrayHeader& h = ws.ArrayHeaders[k];
    printText(s, "Array ");
    printInteger(s, k);
    printZone(s);
    if (!isBlankField(h.fileName.text())) {
      printText(s, "From file.. " + h.fileName.text());
      printZone(s);
    }
    printLine(s, "Spectrometer parameters are .. ");
    const float parameters[8] = {h.fieldCenter, h.fieldSweep, h.recGain, h.scanTime,
                                 h.modAmp,      h.recPhase,   h.frequency, h.power};
    showParameters(s, parameters);
    showSize(s, h.lastPoint, h.cavity.text());
    printLine(s, "Comments= " + h.comment.text());
    printLineEnd(s);
    // The last group waits too, unless it just did, before the display comes back over it.
    if (((k + 1) % 4 == 0 || k == ws.MaxArray) && pauseAndAsk(p, kArraysPause)) break;
  }
}

}  // namespace tavi
