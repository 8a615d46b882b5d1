#include "interchange/conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
  switch (error) {
    case kFileNotFound:
      return name + ": no such file";
    case kPathNotFound:
      return name + ": no such directory";
    case kPathFileAccessError:
      return name + ": not a regular file, or it cannot be read";
    case kOutOfMemory:
      return name + ": larger than " + std::to_string(largest) +
             " bytes, more than this kind holds";
    default:
      break;
  }
  return name + ": read error";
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
  std::string temporary;
};

void dropTemporaries(std::vector<OutputFile>& files) {
  for (OutputFile& f : files)
    if (!f.temporary.empty()) ::unlink(f.temporary.c_str());
}

bool writeTemporary(OutputFile& f, int attempt, std::string& error) {
  const stdfs::path target = stdfs::absolute(f.path);
  int fd = -1;
  for (int k = 0; fd < 0; ++k) {
    if (k == 1000) break;
    f.temporary =
        (target.parent_path() /
         ("." + target.filename().string() + ".tavi-convert-" + std::to_string(::getpid()) + "-" +
          std::to_string(attempt) + "-" + std::to_string(k) + ".tmp"))
            .string();
    fd = ::open(f.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = f.path + ": cannot be written: " + std::strerror(errno);
    f.temporary.clear();
    return false;
  }
  std::string_view rest = f.bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  const bool complete = rest.empty() && ::fsync(fd) == 0;
  const int writeErrno = errno;
  if (::close(fd) != 0 || !complete) {
    error = f.path + ": cannot be written: " + std::strerror(complete ? errno : writeErrno);
    return false;
  }
  return true;
}

// Every file complete beside its target first; only then the renames. A target that is not a
// regular file stops the set before any rename; an old file is kept under a second name until
// the whole set is in place, and put back should a later rename fail.
bool writeAll(std::vector<OutputFile>& files, std::string& error) {
  for (const OutputFile& f : files) {
    std::error_code ec;
    const auto status = stdfs::symlink_status(f.path, ec);
    if (!ec && stdfs::exists(status) && !stdfs::is_regular_file(status)) {
      error = f.path + ": cannot be written: not a regular file";
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!writeTemporary(files[i], static_cast<int>(i), error)) {
      dropTemporaries(files);
      return false;
    }
  }
  std::vector<std::string> kept(files.size());  // the old file's second name, where there was one
  const auto putBack = [&](size_t renamed) {
    for (size_t k = 0; k < renamed; ++k) {
      const std::string target = stdfs::absolute(files[k].path).string();
      if (!kept[k].empty())
        ::rename(kept[k].c_str(), target.c_str());
      else
        ::unlink(target.c_str());
    }
    for (size_t k = renamed; k < files.size(); ++k)
      if (!kept[k].empty()) ::unlink(kept[k].c_str());
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string target = stdfs::absolute(files[i].path).string();
    const std::string old = files[i].temporary + ".old";
    if (::link(target.c_str(), old.c_str()) == 0) kept[i] = old;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    OutputFile& f = files[i];
    if (::rename(f.temporary.c_str(), stdfs::absolute(f.path).c_str()) != 0) {
      error = f.path + ": cannot be written: " + std::strerror(errno);
      putBack(i);
      dropTemporaries(files);
      return false;
    }
    f.temporary.clear();
  }
  for (const std::string& old : kept)
    if (!old.empty()) ::unlink(old.c_str());
  return true;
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
      files.push_back({path, csvText(s, notes), {}});
      break;
    case FileKind::kBes3t: {
      Bes3tOutput b;
      if (!bes3tOutput(s, how.axis, b, error, notes)) return false;
      files.push_back({inSameCase(path, ".DSC"), std::move(b.dsc), {}});
      files.push_back({inSameCase(path, ".DTA"), std::move(b.dta), {}});
      if (how.axis == Axis::kG) files.push_back({inSameCase(path, ".XGF"), std::move(b.xgf), {}});
      if (!b.ygf.empty()) files.push_back({inSameCase(path, ".YGF"), std::move(b.ygf), {}});
      break;
    }
    case FileKind::kDataFile: {
      std::string text;
      if (!dataFileText(path, s, DataFileWriting{how.scale, how.part}, text, error, notes))
        return false;
      files.push_back({path, std::move(text), {}});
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
