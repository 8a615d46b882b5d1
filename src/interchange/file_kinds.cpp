#include "interchange/file_kinds.h"

#include <filesystem>

#include "interchange/bes3t.h"
#include "interchange/bruker_esp.h"
#include "interchange/csv.h"
#include "interchange/kept_scans.h"

namespace tavi::interchange {
namespace {

namespace stdfs = std::filesystem;

std::string extensionOf(const std::string& path) {
  std::string ext = stdfs::path(path).extension().string();
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// The file itself, or one beside it that its kind needs: read whole, or the reason.
bool fetchNeeded(const FetchFile& fetch, const std::string& name, uint64_t largest,
                 const std::string& whose, std::string& bytes, std::string& error) {
  switch (fetch(name, largest, bytes, error)) {
    case Fetched::kRead:
      return true;
    case Fetched::kAbsent:
      error = name + ": no such file" + (whose.empty() ? "" : " (" + whose + ")");
      return false;
    case Fetched::kFailed:
      break;
  }
  return false;
}

bool readBes3tPair(const std::string& path, const FetchFile& fetch, Spectra& s,
                   std::string& error) {
  const std::string dscName = inSameCase(path, ".DSC"), dtaName = inSameCase(path, ".DTA");
  std::string dsc, dta;
  if (!fetchNeeded(fetch, dscName, kLargestDescriptorBytes, "", dsc, error) ||
      !fetchNeeded(fetch, dtaName, kLargestValuesBytes, "the values of " + dscName, dta, error))
    return false;
  // The Y values of a stack, when they are a table beside the pair.
  const std::string ygfName = inSameCase(path, ".YGF");
  std::string ygf;
  const Fetched table = fetch(ygfName, kLargestDescriptorBytes, ygf, error);
  if (table == Fetched::kFailed) return false;
  const Bes3tTable ygfTable{ygfName, ygf};
  return readBes3t(dscName, dsc, dtaName, dta, s, error,
                   table == Fetched::kRead ? &ygfTable : nullptr);
}

bool readEspPair(const std::string& path, const FetchFile& fetch, Spectra& s, std::string& error) {
  const std::string parName = inSameCase(path, ".PAR"), spcName = inSameCase(path, ".SPC");
  std::string par, spc;
  return fetchNeeded(fetch, parName, kLargestDescriptorBytes, "the parameters of " + spcName, par,
                     error) &&
         fetchNeeded(fetch, spcName, kLargestValuesBytes, "the values of " + parName, spc,
                     error) &&
         readBrukerEsp(parName, par, spcName, spc, s, error);
}

}  // namespace

FileKind kindOf(const std::string& path) {
  const std::string ext = extensionOf(path);
  if (ext == ".FLS" || ext == ".FLG" || ext == ".FGG" || ext == ".IMG") return FileKind::kDataFile;
  if (ext == ".ASC") return FileKind::kAscii;
  if (ext == ".DSC" || ext == ".DTA") return FileKind::kBes3t;
  if (ext == ".PAR" || ext == ".SPC") return FileKind::kBrukerEsp;
  if (isKeptScansName(path)) return FileKind::kKeptScans;
  if (ext == ".CSV") return FileKind::kCsv;
  return FileKind::kUnknown;
}

bool readFromBytes(FileKind kind) {
  return kind == FileKind::kBes3t || kind == FileKind::kCsv || kind == FileKind::kBrukerEsp;
}

std::string inSameCase(const std::string& path, std::string ext) {
  const std::string own = stdfs::path(path).extension().string();
  if (own.size() > 1 && own[1] >= 'a' && own[1] <= 'z')
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return stdfs::path(path).replace_extension(ext).string();
}

bool readKind(FileKind kind, const std::string& path, const FetchFile& fetch, Spectra& out,
              std::string& error) {
  Spectra s;
  bool read = false;
  switch (kind) {
    case FileKind::kBes3t:
      read = readBes3tPair(path, fetch, s, error);
      break;
    case FileKind::kBrukerEsp:
      read = readEspPair(path, fetch, s, error);
      break;
    case FileKind::kCsv: {
      std::string text;
      read = fetchNeeded(fetch, path, kLargestValuesBytes, "", text, error) &&
             readCsvText(path, text, s, error);
      break;
    }
    default:
      error = path + ": not a kind read from its bytes";
      break;
  }
  if (read) out = std::move(s);
  return read;
}

}  // namespace tavi::interchange
