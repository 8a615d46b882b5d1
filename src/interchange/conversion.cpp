#include "interchange/conversion.h"

#include <cstring>
#include <filesystem>

#include "datafile/data_file_format.h"
#include "interchange/csv.h"
#include "interchange/workstation_files.h"
#include "platform/files/files.h"

namespace tavi::interchange {
namespace {

namespace stdfs = std::filesystem;

// A companion of the file read: in the case of the name's own extension, or in the other case
// when only that one exists (the extensions are letters only).
std::string onDisk(const std::string& name) {
  std::string other = name;
  const size_t dot = other.rfind('.');
  for (size_t i = dot + 1; i < other.size(); ++i)
    if ((other[i] | 0x20) >= 'a' && (other[i] | 0x20) <= 'z') other[i] = static_cast<char>(other[i] ^ 0x20);
  std::error_code ec;
  if (!stdfs::exists(name, ec) && stdfs::exists(other, ec)) return other;
  return name;
}

std::string readFailure(const std::string& name, ErrorNumber error, uint64_t largest) {
  return name + ": " + readFailureReason(stdfs::absolute(name), error, largest);
}

bool readWhole(const std::string& name, uint64_t largest, std::string& bytes, std::string& error) {
  if (const ErrorNumber e = readRegularFile(stdfs::absolute(name), largest, bytes)) {
    error = readFailure(name, e, largest);
    return false;
  }
  return true;
}

// The workstation's own files are read as the program reads them, by number through the file
// services (a Ctrl-Z ends the text).
bool readAsTheProgramDoes(const std::string& name, std::string& text, std::string& error) {
  FileSystem fs;
  if (const ErrorNumber e =
          openHostFileForReading(fs, 1, stdfs::absolute(name), kLargestDataFileBytes)) {
    error = readFailure(name, e, kLargestDataFileBytes);
    return false;
  }
  text = std::move(fs.open_files.at(1).reader.text);
  ignoreError(closeFile(fs, 1));  // a file read whole loses nothing at its close
  return true;
}

bool readInput(const std::string& in, const ScanSelection* scans, FileKind kind, Spectra& s,
               std::string& error, std::vector<std::string>& notes) {
  switch (kind) {
    case FileKind::kDataFile:
    case FileKind::kAscii: {
      std::string text;
      if (!readAsTheProgramDoes(in, text, error)) return false;
      return kind == FileKind::kDataFile ? readDataFileText(in, std::move(text), s, error)
                                         : readAsciiFileText(in, std::move(text), s, error);
    }
    case FileKind::kKeptScans: {
      // Read as a stream: a long run's file may be larger than any whole read would take.
      const ScanSelection chosen = scans ? *scans : ScanSelection{};
      KeptScansStream stream(in, chosen, s, error, notes);
      if (const ErrorNumber e = readRegularFileInPieces(
              stdfs::absolute(in), [&](std::string_view piece) { return stream.feed(piece); })) {
        error = readFailure(in, e, 0);
        return false;
      }
      return error.empty() && stream.finish();
    }
    case FileKind::kUnknown:
      error = in + ": not a kind this converter reads (" + std::string(kReadKindsText) + ")";
      return false;
    default:
      break;
  }
  const FetchFile fromDisk = [](const std::string& name, uint64_t largest, std::string& bytes,
                                std::string& error) {
    const std::string found = onDisk(name);
    std::error_code ec;
    if (!stdfs::exists(found, ec)) return Fetched::kAbsent;
    return readWhole(found, largest, bytes, error) ? Fetched::kRead : Fetched::kFailed;
  };
  return readKind(kind, in, fromDisk, s, error);
}

struct OutputFile {
  std::string path;
  std::string bytes;
};

// Every file complete beside its target first, then the renames one right after another (the
// descriptor of a pair first: it carries the check of its values); a target that is not a
// regular file stops the set before anything is written.
bool writeAll(const std::vector<OutputFile>& files, std::string& error) {
  std::vector<HostFileBytes> targets;
  for (const OutputFile& f : files) targets.push_back({stdfs::absolute(f.path), f.bytes});
  FileSystem fs;
  const HostFilesOutcome outcome = replaceHostFiles(fs, targets);
  if (outcome.step == HostFilesOutcome::kDone) return true;
  error = files[outcome.index].path + ": cannot be written: " +
          (outcome.step == HostFilesOutcome::kNotRegular ? std::string("not a regular file")
                                                         : std::strerror(outcome.err));
  return false;
}

// Named once, on standard error: what the input held that the output has no place for.
void noteWhatIsNotCarried(const Spectra& s, FileKind out, const std::string& outName,
                          std::vector<std::string>& notes) {
  std::vector<std::string> lost = s.uncarried;
  if (out == FileKind::kDataFile) {
    if (s.x.present())
      lost.push_back("the X axis (" + (s.x.name.empty() ? std::string("unnamed") : s.x.name) +
                     (s.x.unit.empty() ? "" : ", " + s.x.unit) +
                     "): a data file's header has a field axis only");
    if (s.y.present() && s.blocks() > 1)
      lost.push_back("the Y axis (" + (s.y.name.empty() ? std::string("unnamed") : s.y.name) +
                     (s.y.unit.empty() ? "" : ", " + s.y.unit) + ")");
  }
  if (lost.empty()) return;
  std::string list;
  for (const std::string& item : lost) list += (list.empty() ? "" : ", ") + item;
  notes.push_back(s.source + ": not carried into " + outName + ": " + list);
}

}  // namespace

bool readAnyFile(const std::string& in, const ScanSelection* scans, Spectra& out,
                 std::string& error, std::vector<std::string>& notes) {
  Spectra s;
  if (!readInput(in, scans, kindOf(in), s, error, notes)) return false;
  out = std::move(s);
  return true;
}

bool writeFile(const Spectra& s, const std::string& path, const Writing& how, std::string& error,
               std::vector<std::string>& notes) {
  const FileKind out = kindOf(path);
  if (out == FileKind::kUnknown || out == FileKind::kAscii || out == FileKind::kKeptScans ||
      out == FileKind::kBrukerEsp) {
    error = path + ": not a kind this converter writes (.CSV, .DSC or .DTA, .FLS)";
    return false;
  }
  std::vector<OutputFile> files;
  switch (out) {
    case FileKind::kCsv:
      files.push_back({path, csvText(s, notes)});
      break;
    case FileKind::kBes3t: {
      Bes3tOutput b;
      if (!bes3tOutput(s, how.axis, b, error, notes)) return false;
      files.push_back({inSameCase(path, ".DSC"), std::move(b.dsc)});
      files.push_back({inSameCase(path, ".DTA"), std::move(b.dta)});
      if (how.axis == Axis::kG) files.push_back({inSameCase(path, ".XGF"), std::move(b.xgf)});
      if (!b.ygf.empty()) files.push_back({inSameCase(path, ".YGF"), std::move(b.ygf)});
      break;
    }
    case FileKind::kDataFile: {
      std::string text;
      if (!dataFileText(path, s, DataFileWriting{how.scale, how.part}, text, error, notes))
        return false;
      files.push_back({path, std::move(text)});
      break;
    }
    default:
      break;
  }
  return writeAll(files, error);
}

int convertFile(const Conversion& o, std::vector<std::string>& notes, std::string& error) {
  const FileKind in = kindOf(o.in), out = kindOf(o.out);
  if (in == FileKind::kUnknown) {
    error = o.in + ": not a kind this converter reads (" + std::string(kReadKindsText) + ")";
    return kBadArguments;
  }
  if (out == FileKind::kUnknown || out == FileKind::kAscii || out == FileKind::kKeptScans ||
      out == FileKind::kBrukerEsp) {
    error = o.out + ": not a kind this converter writes (.CSV, .DSC or .DTA, .FLS)";
    return kBadArguments;
  }
  if (o.axis != Axis::kDefault && out != FileKind::kBes3t) {
    error = "--axis chooses the X axis of a BES3T output; " + o.out + " is not one";
    return kBadArguments;
  }
  if (o.scale && out != FileKind::kDataFile) {
    error = "--scale scales values into a data file's 16 bits; " + o.out + " is not one";
    return kBadArguments;
  }

  if (o.partGiven && out != FileKind::kDataFile) {
    error = "--part chooses the part of complex data in a data file; " + o.out + " is not one";
    return kBadArguments;
  }
  if (o.scansGiven && in != FileKind::kKeptScans) {
    error = "--scans chooses the scans of a kept-scans file; " + o.in + " is not one";
    return kBadArguments;
  }

  Spectra s;
  if (!readInput(o.in, o.scansGiven ? &o.scans : nullptr, in, s, error, notes)) return kRefused;
  if (o.array >= 0 && !keepBlock(s, o.array)) {
    error = o.in + ": no block " + std::to_string(o.array) + "; it holds blocks 0 to " +
            std::to_string(s.blocks() - 1);
    return kRefused;
  }

  if (o.partGiven && !s.isComplex() && o.part != Part::kReal) {
    error = o.in + ": real data: --part chooses a part of complex data";
    return kRefused;
  }
  noteWhatIsNotCarried(s, out, o.out, notes);

  if (!writeFile(s, o.out, Writing{o.axis, o.scale, o.part}, error, notes)) return kRefused;
  return kConverted;
}

}  // namespace tavi::interchange
