#pragma once
// The kinds of file the system reads and writes, by extension (in any case), and one reader for
// every kind that is read from its bytes: BES3T pairs, CSV files and the spectrometers' own
// formats. A kind of two files is named by either; the other is found beside it. The files are
// fetched through the caller, so tavi-convert reads the host's disk and the program its READ path
// by its own file services, and both read a file alike.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "interchange/blocks.h"

namespace tavi::interchange {

enum class FileKind {
  kUnknown,
  kDataFile,   // .FLS (also .FLG, .FGG, .IMG)
  kAscii,      // .ASC
  kBes3t,      // .DSC or .DTA, with .YGF where there is one
  kKeptScans,  // .scans.csv
  kCsv,        // .CSV
  kBrukerEsp,  // .PAR or .SPC: Bruker ESP or WinEPR
};
FileKind kindOf(const std::string& path);

// The kinds read by readKind, and their extensions as the help and the messages list them.
bool readFromBytes(FileKind kind);
inline constexpr std::string_view kReadKindsText =
    ".FLS, .ASC, .DSC or .DTA, .PAR or .SPC, .scans.csv, .CSV";

// The largest inputs read: a descriptor or parameter file; the values of a pair or a CSV file
// (8 Mi 64-bit values).
inline constexpr uint64_t kLargestDescriptorBytes = 4u << 20;
inline constexpr uint64_t kLargestValuesBytes = 64u << 20;

enum class Fetched { kRead, kAbsent, kFailed };
// Reads the file `name` whole, at most `largest` bytes: kRead; kAbsent when there is no such
// file; kFailed with the reason in `error` (naming the file).
using FetchFile = std::function<Fetched(const std::string& name, uint64_t largest,
                                        std::string& bytes, std::string& error)>;

// The name of the file beside `path` with the extension `ext` (in capitals), in the case of the
// name's own extension.
std::string inSameCase(const std::string& path, std::string ext);

// Reads `path`, of a kind readFromBytes takes, with the files beside it that its kind needs.
// False with the reason (naming the file) when a file is missing, or is not one its reader
// takes; `out` is then untouched.
bool readKind(FileKind kind, const std::string& path, const FetchFile& fetch, Spectra& out,
              std::string& error);

}  // namespace tavi::interchange
