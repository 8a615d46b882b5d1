#include "files/exchange_files.h"

#include <utility>
#include <vector>

#include "core/array_history.h"
#include "core/error_report.h"
#include "core/menu_bar.h"
#include "files/stack_axis.h"
#include "interchange/bes3t.h"
#include "interchange/conversion.h"
#include "interchange/csv.h"
#include "interchange/workspace_arrays.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

using interchange::pcText;
using interchange::utf8Text;

void printLine(Screen& s, const std::string& text) {
  printText(s, text);
  printLineEnd(s);
}

// The interchange's messages are UTF-8 (they quote other programs' files); the screen is PC text.
void showRefusal(Workspace& ws, Platform& p, const char* what, const std::string& reason) {
  printLine(p.screen, what + pcText(reason));
  PauseForEnter(ws, p);
}

void showWritten(Workspace& ws, Platform& p, const std::string& files, int array, int further,
                 const std::vector<std::string>& notes) {
  Screen& s = p.screen;
  clearTextWindow(s);
  ignoreError(locate(s, 1, 1));  // the top of the text area is always on the screen
  printText(s, files + " written to " + ws.Files.WritePath +
                   (further > 0 ? " from arrays " : " from array "));
  printInteger(s, array);
  if (further > 0) {
    printText(s, "to");
    printInteger(s, array + further);
  }
  printLine(s, ".");
  for (const std::string& note : notes) printLine(s, pcText(note));
}

// A read that failed. Something that is not a file in the file's place, or a file too large, is
// said with the file's name and the reason (its error number alone names neither); the other
// errors are reported as every file error is.
void reportReadFailure(Workspace& ws, Platform& p, const std::string& name, ErrorNumber error,
                       uint64_t largest) {
  ResolvedPath resolved;
  if ((error == kPathFileAccessError || error == kOutOfMemory) &&
      resolvePath(p.files, name, resolved) == kNoError) {
    showRefusal(ws, p, "Not read: ",
                utf8Text(name) + ": " + readFailureReason(resolved.host, error, largest));
    return;
  }
  ReportError(ws, p, error);
}

}  // namespace

std::optional<interchange::FileKind> loadableKindOf(std::string_view extension) {
  if (extension.size() < 2 || extension.front() != '.' ||
      extension.find_first_of("./\\", 1) != std::string_view::npos)
    return std::nullopt;
  std::string capitals(extension);
  for (char& c : capitals)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // A pair is named by its first file, which names the other: the descriptor, the parameters.
  if (capitals == ".DTA" || capitals == ".SPC") return std::nullopt;
  const interchange::FileKind kind = interchange::kindOf("NAME" + capitals);
  if (!interchange::readFromBytes(kind)) return std::nullopt;
  return kind;
}

void writeExchangeFile(Workspace& ws, Platform& p, int array, ExchangeKind kind) {
  const int imageCount = chooseDataFileType(ws, array);
  const int further = imageCount != kNotAnImage ? imageCount : ws.Files.FileKind;
  const std::string name = ws.ArrayHeaders[array].fileName.trimmed();
  for (int k = array + 1; k <= array + further; ++k) ws.ArrayHeaders[k].fileName = name;
  stampForWriting(ws, p, ws.ArrayHeaders[array]);

  const std::string base = ws.Files.WritePath + name;
  const bool bes3t = kind == ExchangeKind::kBes3t;
  interchange::Spectra s =
      interchange::spectraOfArrays(ws, array, further, savedDataFileType(ws, imageCount),
                                   utf8Text(base + (bes3t ? ".DSC" : ".CSV")));
  s.history = historyToWrite(ws, array);
  // A stack read from another program's file keeps its second axis while its rows are as read.
  if (imageCount != kNotAnImage) s.y = stackAxisOf(ws, array, further);

  std::vector<std::string> notes;
  std::vector<WholeFile> files;
  if (bes3t) {
    interchange::Bes3tOutput pair;
    std::string error;
    if (!interchange::bes3tOutput(s, interchange::Axis::kDefault, pair, error, notes)) {
      showRefusal(ws, p, "Not written: ", error);
      return;
    }
    files.push_back({base + ".DSC", std::move(pair.dsc)});
    files.push_back({base + ".DTA", std::move(pair.dta)});
    if (!pair.ygf.empty()) files.push_back({base + ".YGF", std::move(pair.ygf)});
  } else {
    files.push_back({base + ".CSV", interchange::csvText(s, notes)});
  }
  if (reportIfFailed(ws, p, writeWholeFiles(p.files, files))) return;
  const std::string pairNames = files.size() > 2
                                    ? name + ".DSC, " + name + ".DTA and " + name + ".YGF"
                                    : name + ".DSC and " + name + ".DTA";
  showWritten(ws, p, bes3t ? "Files " + pairNames : "File " + name + ".CSV",
              array, further, notes);
  PauseForEnter(ws, p);
}

ReadOutcome readExchangeFile(Workspace& ws, Platform& p, int n, const std::string& name,
                             const std::string& extension, int* filled) {
  *filled = 0;
  const std::optional<interchange::FileKind> kind = loadableKindOf(extension);
  if (n < 0 || n > ws.MaxArray || !kind) return ReadOutcome::kNotLoaded;
  ws.Session.LastError = 32767;
  std::string shownExtension = extension;
  for (char& c : shownExtension)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string fileName = ws.Files.ReadPath + name + shownExtension;

  // A failure to read the file typed is reported as for any file; a file beside it that is not
  // there is named, since the operator did not type its name.
  struct Failure {
    ErrorNumber error = kNoError;
    std::string name;  // PC text, as typed paths are
    uint64_t largest = 0;
  } typedFailure, otherFailure;
  const std::string typedName = utf8Text(fileName);
  const auto sameName = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
  };
  const interchange::FetchFile fetch = [&](const std::string& utf8Name, uint64_t largest,
                                           std::string& bytes, std::string& error) {
    const bool typed = sameName(utf8Name, typedName);
    const ErrorNumber e = readWholeFile(p.files, pcText(utf8Name), largest, bytes);
    if (e == kNoError) return interchange::Fetched::kRead;
    if (typed) {
      typedFailure = {e, pcText(utf8Name), largest};
    } else if (e != kFileNotFound) {
      otherFailure = {e, pcText(utf8Name), largest};
    }
    if (e == kFileNotFound) return interchange::Fetched::kAbsent;
    error = utf8Name + ": cannot be read";
    return interchange::Fetched::kFailed;
  };
  interchange::Spectra spectra;
  std::string error;
  const bool read = interchange::readKind(*kind, typedName, fetch, spectra, error);
  for (const Failure* f : {&typedFailure, &otherFailure}) {
    if (!read && f->error) {
      reportReadFailure(ws, p, f->name, f->error, f->largest);
      return ReadOutcome::kNotLoaded;
    }
  }
  const std::vector<std::string> fileHistory = spectra.history;  // the steps the file recorded
  // The stack's second axis, which the data-file form of the rows does not hold: kept beside
  // the arrays for the series operations.
  const interchange::NamedAxis secondAxis = spectra.y;
  interchange::ArraysRead arrays;
  if (!read && error.find(": no such file (") != std::string::npos) {
    // A file of the pair missing, a common slip when copying: which one is said.
    showRefusal(ws, p, "Not read: ", error);
    return ReadOutcome::kNotLoaded;
  }
  if (!read || !interchange::arraysOfSpectra(std::move(spectra), ws.MaxPoint, arrays, error)) {
    showRefusal(ws, p, "Not read: ", error);
    return ReadOutcome::kBroken;
  }

  showWhereBlocksGo(p, n, arrays.type);
  // A file with more values than any workspace holds finds no room anywhere.
  if (!roomForBlocks(ws, p, n, arrays.further) || !arrays.fitsSomeWorkspace)
    return ReadOutcome::kNotLoaded;
  if (!operatorConfirmsLoading(p)) return ReadOutcome::kNotLoaded;

  ws.ArrayHeaders[n].fileName = name;
  const std::string note = arrays.scaleFactor.empty()
                               ? std::string()
                               : "Values scaled into 16 bits: each sample times " +
                                     arrays.scaleFactor + " gives the value";
  showLoading(p, n, arrays.type, dataFileName(ws, ws.Files.ReadPath, n, true, shownExtension),
              note);
  showKeptPoints(p, arrays.body.header, arrays.filePoints);
  storeLoadedArrays(ws, p, n, arrays.further, arrays.body);
  if (arrays.type == DataFileType::kImage &&
      secondAxis.values.size() == static_cast<size_t>(arrays.further) + 1)
    keepStackAxis(ws, n, fileName, secondAxis.name, secondAxis.unit, secondAxis.values);
  *filled = arrays.further + 1;
  for (int k = n; k < n + *filled; ++k) recordLoad(ws, k, fileHistory, utf8Text(fileName));
  return ReadOutcome::kLoaded;
}

}  // namespace tavi
