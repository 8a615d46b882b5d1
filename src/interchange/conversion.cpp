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

std::string extensionOf(const std::string& path) {
  std::string ext = stdfs::path(path).extension().string();
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// The name with `ext` (in capitals) in the case of the name's own extension.
std::string inSameCase(const std::string& path, std::string ext) {
  const std::string own = stdfs::path(path).extension().string();
  if (own.size() > 1 && own[1] >= 'a' && own[1] <= 'z')
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return stdfs::path(path).replace_extension(ext).string();
}

// The companion of a BES3T file read: in the case of the name's own extension, or in the other
// case when only that one exists.
std::string companion(const std::string& path, const std::string& ext) {
  const std::string first = inSameCase(path, ext);
  std::string other = first;
  const size_t dot = other.rfind('.');
  for (size_t i = dot + 1; i < other.size(); ++i)
    other[i] = static_cast<char>(other[i] ^ 0x20);  // letters only: the extensions are DSC, DTA
  std::error_code ec;
  if (!stdfs::exists(first, ec) && stdfs::exists(other, ec)) return other;
  return first;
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

bool readInput(const Conversion& o, FileKind kind, Spectra& s, std::string& error,
               std::vector<std::string>& notes) {
  const std::string& in = o.in;
  switch (kind) {
    case FileKind::kDataFile:
    case FileKind::kAscii: {
      std::string text;
      if (!readAsTheProgramDoes(in, text, error)) return false;
      return kind == FileKind::kDataFile ? readDataFileText(in, std::move(text), s, error)
                                         : readAsciiFileText(in, std::move(text), s, error);
    }
    case FileKind::kBes3t: {
      const std::string dscName = companion(in, ".DSC"), dtaName = companion(in, ".DTA");
      std::string dsc, dta;
      if (!readWhole(dscName, kLargestDescriptorBytes, dsc, error)) return false;
      if (!readWhole(dtaName, kLargestValuesBytes, dta, error)) {
        if (error == dtaName + ": no such file") error += " (the values of " + dscName + ")";
        return false;
      }
      // The Y values of a stack, when they are a table beside the pair.
      const std::string ygfName = companion(in, ".YGF");
      std::string ygf;
      std::error_code ec;
      const bool table = stdfs::exists(ygfName, ec);
      if (table && !readWhole(ygfName, kLargestDescriptorBytes, ygf, error)) return false;
      const Bes3tTable ygfTable{ygfName, ygf};
      return readBes3t(dscName, dsc, dtaName, dta, s, error, table ? &ygfTable : nullptr);
    }
    case FileKind::kCsv: {
      std::string text;
      if (!readWhole(in, kLargestValuesBytes, text, error)) return false;
      return readCsvText(in, text, s, error);
    }
    case FileKind::kKeptScans: {
      // Read as a stream: a long run's file may be larger than any whole read would take.
      KeptScansStream stream(in, o.scans, s, error, notes);
      if (const ErrorNumber e = readRegularFileInPieces(
              stdfs::absolute(in), [&](std::string_view piece) { return stream.feed(piece); })) {
        error = readFailure(in, e, 0);
        return false;
      }
      return error.empty() && stream.finish();
    }
    case FileKind::kUnknown:
      break;
  }
  return false;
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

FileKind kindOf(const std::string& path) {
  const std::string ext = extensionOf(path);
  if (ext == ".FLS" || ext == ".FLG" || ext == ".FGG" || ext == ".IMG") return FileKind::kDataFile;
  if (ext == ".ASC") return FileKind::kAscii;
  if (ext == ".DSC" || ext == ".DTA") return FileKind::kBes3t;
  if (isKeptScansName(path)) return FileKind::kKeptScans;
  if (ext == ".CSV") return FileKind::kCsv;
  return FileKind::kUnknown;
}

int convertFile(const Conversion& o, std::vector<std::string>& notes, std::string& error) {
  const FileKind in = kindOf(o.in), out = kindOf(o.out);
  if (in == FileKind::kUnknown) {
    error = o.in + ": not a kind this converter reads (.FLS, .ASC, .DSC or .DTA, .scans.csv, .CSV)";
    return kBadArguments;
  }
  if (out == FileKind::kUnknown || out == FileKind::kAscii || out == FileKind::kKeptScans) {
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
  if (!readInput(o, in, s, error, notes)) return kRefused;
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

  std::vector<OutputFile> files;
  switch (out) {
    case FileKind::kCsv:
      files.push_back({o.out, csvText(s, notes)});
      break;
    case FileKind::kBes3t: {
      Bes3tOutput b;
      if (!bes3tOutput(s, o.axis, b, error, notes)) return kRefused;
      files.push_back({inSameCase(o.out, ".DSC"), std::move(b.dsc)});
      files.push_back({inSameCase(o.out, ".DTA"), std::move(b.dta)});
      if (o.axis == Axis::kG) files.push_back({inSameCase(o.out, ".XGF"), std::move(b.xgf)});
      if (!b.ygf.empty()) files.push_back({inSameCase(o.out, ".YGF"), std::move(b.ygf)});
      break;
    }
    case FileKind::kDataFile: {
      std::string text;
      if (!dataFileText(o.out, s, DataFileWriting{o.scale, o.part}, text, error, notes))
        return kRefused;
      files.push_back({o.out, std::move(text)});
      break;
    }
    case FileKind::kAscii:
    case FileKind::kKeptScans:
    case FileKind::kUnknown:
      break;
  }
  if (!writeAll(files, error)) return kRefused;
  return kConverted;
}

}  // namespace tavi::interchange
