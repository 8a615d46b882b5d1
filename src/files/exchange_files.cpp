#include "files/exchange_files.h"

#include <utility>
#include <vector>

#include "core/error_report.h"
#include "core/menu_bar.h"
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

std::optional<ExchangeKind> exchangeKindOf(std::string_view extension) {
  const auto is = [extension](std::string_view capitals) {
    if (extension.size() != capitals.size()) return false;
    for (size_t i = 0; i < capitals.size(); ++i) {
      char c = extension[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != capitals[i]) return false;
    }
    return true;
  };
  if (is(".DSC")) return ExchangeKind::kBes3t;
  if (is(".CSV")) return ExchangeKind::kCsv;
  return std::nullopt;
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
  } else {
    files.push_back({base + ".CSV", interchange::csvText(s, notes)});
  }
  if (reportIfFailed(ws, p, writeWholeFiles(p.files, files))) return;
  showWritten(ws, p,
              bes3t ? "Files " + name + ".DSC and " + name + ".DTA" : "File " + name + ".CSV",
              array, further, notes);
  PauseForEnter(ws, p);
}

ReadOutcome readExchangeFile(Workspace& ws, Platform& p, int n, const std::string& name,
                             ExchangeKind kind, int* filled) {
  *filled = 0;
  if (n < 0 || n > ws.MaxArray) return ReadOutcome::kNotLoaded;
  ws.Session.LastError = 32767;
  const std::string base = ws.Files.ReadPath + name;
  const char* extension = kind == ExchangeKind::kBes3t ? ".DSC" : ".CSV";
  const std::string fileName = base + extension;

  interchange::Spectra spectra;
  std::string error;
  bool read = false;
  if (kind == ExchangeKind::kBes3t) {
    std::string dsc, dta;
    const std::string valuesName = base + ".DTA";
    if (const ErrorNumber e =
            readWholeFile(p.files, fileName, interchange::kLargestDescriptorBytes, dsc)) {
      reportReadFailure(ws, p, fileName, e, interchange::kLargestDescriptorBytes);
      return ReadOutcome::kNotLoaded;
    }
    if (const ErrorNumber e =
            readWholeFile(p.files, valuesName, interchange::kLargestValuesBytes, dta)) {
      // The descriptor alone, a common slip when copying: say which file is missing.
      if (e == kFileNotFound)
        showRefusal(ws, p, "Not read: ",
                    utf8Text(valuesName + ": no such file (the values of " + fileName + ")"));
      else
        reportReadFailure(ws, p, valuesName, e, interchange::kLargestValuesBytes);
      return ReadOutcome::kNotLoaded;
    }
    read =
        interchange::readBes3t(utf8Text(fileName), dsc, utf8Text(valuesName), dta, spectra, error);
  } else {
    std::string text;
    if (const ErrorNumber e =
            readWholeFile(p.files, fileName, interchange::kLargestValuesBytes, text)) {
      reportReadFailure(ws, p, fileName, e, interchange::kLargestValuesBytes);
      return ReadOutcome::kNotLoaded;
    }
    read = interchange::readCsvText(utf8Text(fileName), text, spectra, error);
  }
  interchange::ArraysRead arrays;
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
  showLoading(p, n, arrays.type, dataFileName(ws, ws.Files.ReadPath, n, true, extension), note);
  storeLoadedArrays(ws, p, n, arrays.further, arrays.body);
  *filled = arrays.further + 1;
  return ReadOutcome::kLoaded;
}

}  // namespace tavi
