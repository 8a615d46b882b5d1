#include "files/file_menu.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/array_history.h"
#include "core/error_report.h"
#include "core/menu_bar.h"
#include "core/path_setup.h"
#include "core/way_out.h"
#include "display/display.h"
#include "files/data_file.h"
#include "files/exchange_files.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

constexpr size_t kScreenColumns = 80;

const MenuItem kFileMenuItems[] = {
    {3, " EXIT to MAIN MENU"}, {4, " Change path "}, {5, " Delete data"},
    {6, " Save data"},         {7, " Read data"},
};
const MenuItem kFileTypeMenuItems[] = {
    {3, " EXIT to MAIN MENU"}, {4, " Write data file "}, {5, " Write ASCII file"},
    {6, " Write BES3T file"},  {7, " Write CSV file"},
};

void printLine(Screen& s, std::string_view text) {
  printText(s, text);
  printLineEnd(s);
}

std::string withoutSurroundingBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Characters that would make a typed name a path, a drive or a pattern.
bool holdsPathOrWildcard(std::string_view name) {
  return name.find_first_of("\\/:*?\"<>|") != std::string_view::npos;
}

// The point of a name with an extension a load may give (NAME.DSC, NAME.PAR, NAME.CSV, ...);
// npos for any other name.
size_t exchangeExtensionAt(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || name.find('.', dot + 1) != std::string_view::npos)
    return std::string_view::npos;
  if (name.substr(0, dot).find_first_not_of(' ') == std::string_view::npos)
    return std::string_view::npos;
  return loadableKindOf(name.substr(dot)) ? dot : std::string_view::npos;
}

// `exchangeExtensions`: NAME.DSC, NAME.PAR, NAME.CSV and the other loadable kinds are taken,
// the limit counting NAME alone.
std::string askName(Platform& p, const char* question, int limit, bool exchangeExtensions) {
  Screen& s = p.screen;
  printLine(s, question);
  for (;;) {
    const std::string answer = withoutSurroundingBlanks(lineInput(p, ""));
    const size_t dot = exchangeExtensions ? exchangeExtensionAt(answer) : std::string::npos;
    const std::string base =
        dot == std::string::npos ? answer : withoutSurroundingBlanks(answer.substr(0, dot));
    if (static_cast<int>(base.size()) > limit) {
      printLine(s, "Limit filename to " + std::to_string(limit) + " characters");
    } else if (base.find('.') != std::string::npos) {
      printLine(s, "Don't type extension on filename");
    } else if (holdsPathOrWildcard(answer)) {
      printLine(s, "Don't type drive, path or wildcards in filename");
    } else {
      return dot == std::string::npos ? answer : base + answer.substr(dot);
    }
  }
}

// One directory entry as the listing shows it: the name part padded to 8, the extension (a
// name without one, which only a wildcard delete lists, is shown alone).
std::string listedName(const DirectoryEntry& entry) {
  if (entry.extension.empty() && entry.host_name.find('.') == std::string::npos) return entry.name;
  std::string name = entry.name;
  if (name.size() < 8) name.resize(8, ' ');
  return name + "." + entry.extension;
}

// Files five to a line in 16-column fields; a longer name takes the fields it needs, and one
// longer than a line is shown whole over the lines it needs.
void showFiles(Screen& s, const std::vector<DirectoryEntry>& entries) {
  constexpr size_t kField = 16;
  size_t used = 0;  // columns of the current line taken
  for (const DirectoryEntry& entry : entries) {
    std::string field = listedName(entry);
    if (field.size() < kScreenColumns) field.resize((field.size() / kField + 1) * kField, ' ');
    if (used > 0 && used + field.size() > kScreenColumns) {
      printLineEnd(s);
      used = 0;
    }
    printText(s, field);
    used = (used + field.size()) % kScreenColumns;
    if (used == 0) printLineEnd(s);  // a full line: take its pending wrap as the line end
  }
  if (used > 0) printLineEnd(s);
}

void showMatchingFiles(Workspace& ws, Platform& p, const std::string& pattern) {
  std::vector<DirectoryEntry> entries;
  if (const int error = listMatchingFiles(p.files, pattern, entries)) {
    ReportError(ws, p, error);
    return;
  }
  showFiles(p.screen, entries);
}

// A wildcard can reach every file of a host directory, not only spectra: more than one file is
// deleted only when the operator has seen their names and answered Y.
bool confirmDeleting(Platform& p, const std::vector<DirectoryEntry>& entries) {
  showFiles(p.screen, entries);
  const std::string question =
      "This deletes " + std::to_string(entries.size()) + " files. Are you sure (Y/N)? ";
  const std::string answer = withoutSurroundingBlanks(lineInput(p, question, AnswerMarker::kNone));
  return answer == "Y" || answer == "y";
}

void deleteUnder(Workspace& ws, Platform& p, const std::string& path) {
  listDataFiles(ws, p, path);
  printLine(p.screen, "Enter the name and extension of the file you wish to delete or RETURN to exit ");
  const NotesScope note(p, {"NAME.EXT of a file listed; * and ? name several, which are shown "
                            "and asked about first. Enter alone deletes nothing"});
  const std::string answer = withoutSurroundingBlanks(lineInput(p, ""));
  if (answer.empty()) return;
  // A name with a separator or a drive names no file of this directory.
  if (answer.find_first_of("\\/:") != std::string::npos) {
    ReportError(ws, p, kFileNotFound);
    return;
  }
  const std::string pattern = path + answer;
  std::vector<DirectoryEntry> entries;
  if (reportIfFailed(ws, p, listMatchingFiles(p.files, pattern, entries))) return;
  if (entries.size() > 1 && !confirmDeleting(p, entries)) return;
  reportIfFailed(ws, p, deleteListedFiles(p.files, pattern, entries));
}

bool writeDataFileBlocks(Workspace& ws, Platform& p, int array) {
  const int imageCount = chooseDataFileType(ws, array);
  const int further = imageCount != kNotAnImage ? imageCount : ws.Files.FileKind;
  const std::string name = ws.ArrayHeaders[array].fileName.text();
  for (int k = array + 1; k <= array + further; ++k) ws.ArrayHeaders[k].fileName = name;
  if (!writeDataHeader(ws, p, array, imageCount)) {
    ignoreError(closeAllFiles(p.files));  // reported; the old file stays
    return false;
  }
  const int lastPoint = ws.ArrayHeaders[array].lastPoint;
  for (int k = array; k <= array + further; ++k)
    if (!writePoints(ws, p, k, lastPoint)) return false;
  return true;
}

}  // namespace

void fileMenu(Workspace& ws, Platform& p) {
  int selection = 4;
  for (;;) {
    drawMenu(
        p, "FILE MENU  File paths: READ = " + ws.Files.ReadPath + " WRITE = " + ws.Files.WritePath,
        kFileMenuItems);
    SelectItem(ws, p, 3, 7, selection);
    switch (selection) {
      case 3: return;
      case 4: RunWithWayOut(ws, p, [&] { PathSetup(ws, p); }); break;
      case 5: RunWithWayOut(ws, p, [&] { deleteFiles(ws, p); }); break;
      case 6: fileTypeMenu(ws, p); break;
      case 7: RunWithWayOut(ws, p, [&] { readFileCommand(ws, p); }); break;
      default: break;
    }
  }
}

void fileTypeMenu(Workspace& ws, Platform& p) {
  int selection = 4;
  for (;;) {
    drawMenu(p, "FILE TYPE MENU  ;", kFileTypeMenuItems);
    SelectItem(ws, p, 3, 7, selection);
    const SavedFileKind kinds[] = {SavedFileKind::kDataFile, SavedFileKind::kAsciiFile,
                                   SavedFileKind::kBes3tFile, SavedFileKind::kCsvFile};
    if (selection == 3) return;
    if (selection >= 4 && selection <= 7)
      RunWithWayOut(ws, p, [&] { writeFileCommand(ws, p, kinds[selection - 4]); });
  }
}

namespace {

constexpr const char* kExtensionRules =
    "Data files NAME.FLS and ASCII files NAME.ASC are loaded by NAME alone; BES3T pairs "
    "(NAME.DSC with NAME.DTA) and CSV files by NAME.DSC and NAME.CSV, the extension typed";

}  // namespace

bool listOtherFiles(Workspace&, Platform& p, const std::string& path) {
  struct Group {
    const char* title;
    const char* pattern;
  };
  constexpr Group kGroups[] = {{"Existing BES3T files ", "*.DSC"}, {"Existing CSV files ", "*.CSV"}};
  bool shown = false;
  for (const Group& g : kGroups) {
    std::vector<DirectoryEntry> entries;
    // None of a kind, or a drive the groups before have reported: no group, no message.
    if (listMatchingFiles(p.files, path + g.pattern, entries) != kNoError || entries.empty()) continue;
    printLine(p.screen, g.title);
    showFiles(p.screen, entries);
    printLineEnd(p.screen);
    shown = true;
  }
  return shown;
}

void listDataFiles(Workspace& ws, Platform& p, const std::string& path) {
  Screen& s = p.screen;
  const NotesScope note(p, {kExtensionRules});
  clearScreen(s);
  printLine(s, "Existing data files ");
  showMatchingFiles(ws, p, path + "*.FLS");
  printLineEnd(s);
  printLine(s, "Existing ASCII files ");
  showMatchingFiles(ws, p, path + "*.ASC");
  printLineEnd(s);
  listOtherFiles(ws, p, path);
}

void deleteFiles(Workspace& ws, Platform& p) {
  const BorrowedScreen borrowed(ws, p);
  if (ws.Files.ReadPath != ws.Files.WritePath) deleteUnder(ws, p, ws.Files.ReadPath);
  deleteUnder(ws, p, ws.Files.WritePath);
}

std::string askLoadName(Workspace&, Platform& p) {
  const NotesScope note(
      p, {"NAME alone reads the data file NAME.FLS (8 characters at most)",
          "NAME.DSC reads the BES3T pair NAME.DSC and NAME.DTA; NAME.CSV reads a CSV file",
          "Enter alone: back to the menu, nothing read"});
  return askName(p, "Enter the name of the file (without extension) to load or RETURN to exit.", 8,
                 true);
}

std::string askSaveName(Workspace& ws, Platform& p) {
  const NotesScope note(
      p, {"NAME without extension, " +
              std::to_string(ws.Acquisition.SequentialArrays != 0 ? 6 : 8) +
              " characters at most: the item chosen adds it (.FLS data file, .ASC ASCII file, "
              ".DSC and .DTA BES3T pair, .CSV)",
          "Enter alone: back to the menu, nothing written"});
  return askName(p, "Enter the name of the file (without extension) to save or RETURN to exit.",
                 ws.Acquisition.SequentialArrays != 0 ? 6 : 8, false);
}

void readFileCommand(Workspace& ws, Platform& p) {
  const BorrowedScreen borrowed(ws, p);
  ws.Session.LastError = 32767;
  listDataFiles(ws, p, ws.Files.ReadPath);
  if (ws.Session.LastError == static_cast<float>(kDiskNotReady)) {
    PauseForEnter(ws, p);
    return;
  }
  const std::string name = askLoadName(ws, p);
  if (name.empty()) return;
  const int16_t n = AskDestinationArray(ws, p);
  ws.Session.CurrentArray = n;
  int filled = 0;
  if (const size_t dot = name.find('.'); dot != std::string::npos) {
    readExchangeFile(ws, p, n, name.substr(0, dot), name.substr(dot), &filled);
  } else {
    // Stored before reading and kept whether the file loads or not.
    ws.ArrayHeaders[n].fileName = name;
    readDataFile(ws, p, n, &filled);
    for (int k = n; k < n + filled; ++k) recordLoad(ws, k, {}, dataFileName(ws, ws.Files.ReadPath, n));
  }
  for (int k = n; k < n + filled; ++k) MarkIfShown(ws, k);
}

void writeFileCommand(Workspace& ws, Platform& p, SavedFileKind kind) {
  const BorrowedScreen borrowed(ws, p);
  clearScreen(p.screen);
  const std::string name = askSaveName(ws, p);
  if (name.empty()) return;
  const int16_t array = AskSourceArray(ws, p);
  ws.Files.SaveArray = array;
  ws.ArrayHeaders[array].fileName = name;
  if (kind == SavedFileKind::kBes3tFile || kind == SavedFileKind::kCsvFile) {
    writeExchangeFile(ws, p, array,
                      kind == SavedFileKind::kCsvFile ? ExchangeKind::kCsv : ExchangeKind::kBes3t);
    return;
  }
  const bool dataFile = kind == SavedFileKind::kDataFile;
  const std::string path = ws.Files.WritePath + name + (dataFile ? ".FLS" : ".ASC");
  if (const int error = openForWriting(p.files, kDataFileNumber, path)) {
    ReportError(ws, p, error);
    return;
  }
  bool written = dataFile ? writeDataFileBlocks(ws, p, array) : writePoints(ws, p, array);
  // The file replaces an old one of its name only now, when it is complete.
  if (written && reportIfFailed(ws, p, closeFile(p.files, kDataFileNumber))) written = false;
  if (written && dataFile) showWrittenMessage(ws, p);
  PauseForEnter(ws, p);
}

}  // namespace tavi
