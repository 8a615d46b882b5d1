// Sequential files by number. A written file goes to a temporary file beside its target and
// replaces the target by rename only when it is closed complete, so a disk that fails or fills
// up midway leaves the old file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/files/detail.h"
#include "platform/files/files.h"
#include "platform/text/code_page.h"
#include "platform/text/numbers.h"

namespace tavi {

namespace stdfs = std::filesystem;

namespace files_detail {

ErrorNumber accessError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kPathFileAccessError;
    default: return kDeviceIoError;
  }
}

bool writeAll(FileSystem& fs, int fd, std::string_view data) {
  while (!data.empty()) {
    size_t allowed = data.size();
    if (fs.free_space_bytes >= 0 && static_cast<uint64_t>(fs.free_space_bytes) < allowed)
      allowed = static_cast<size_t>(fs.free_space_bytes);
    if (allowed == 0) {
      errno = ENOSPC;
      return false;
    }
    const ssize_t written = ::write(fd, data.data(), allowed);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    if (fs.free_space_bytes >= 0) fs.free_space_bytes -= written;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void syncDirectory(const stdfs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

ErrorNumber resolveWriteTarget(FileSystem& fs, std::string_view path, stdfs::path& target) {
  ResolvedPath resolved;
  if (const ErrorNumber error = resolvePath(fs, path, resolved)) return error;
  if (resolved.exists) {
    std::error_code ec;
    if (stdfs::is_directory(resolved.host, ec)) return kPathFileAccessError;
    target = resolved.host;  // replaced under its own spelling
  } else {
    target = resolved.host.parent_path() / hostNameInCapitals(resolved.host.filename().string());
  }
  return kNoError;
}

ErrorNumber temporaryError(int err) { return err == EEXIST ? kDeviceIoError : accessError(err); }

}  // namespace files_detail

using namespace files_detail;

namespace {

constexpr int kLastFileNumber = 255;
constexpr size_t kFlushBytes = 8192;

// 0 and the open file, or the error of using that number.
ErrorNumber fileOf(FileSystem& fs, int number, bool writing, OpenFile*& out) {
  const auto it = fs.open_files.find(number);
  if (it == fs.open_files.end()) return kBadFileNumber;
  if (it->second.writing != writing) return kBadFileMode;
  out = &it->second;
  return kNoError;
}

ErrorNumber numberFreeToOpen(const FileSystem& fs, int number) {
  if (number < 1 || number > kLastFileNumber) return kBadFileNumber;
  if (fs.open_files.count(number)) return kFileAlreadyOpen;
  return kNoError;
}

// Drops the temporary file of a failed write; the target is never touched.
void abandon(OpenFile& file) {
  dropTemporary(file.temporary);
  file.pending.clear();
  file.failed = true;
}

ErrorNumber append(FileSystem& fs, int number, std::string_view text) {
  OpenFile* file = nullptr;
  if (const ErrorNumber error = fileOf(fs, number, true, file)) return error;
  if (file->failed) return kDeviceIoError;
  file->pending.append(text);
  for (char c : text) file->column = (c == '\n' || c == '\r') ? 1 : file->column + 1;
  if (file->pending.size() >= kFlushBytes) {
    if (!writeAll(fs, file->temporary.fd, file->pending)) {
      abandon(*file);
      return kDeviceIoError;
    }
    file->pending.clear();
  }
  return kNoError;
}

}  // namespace

ErrorNumber openForReading(FileSystem& fs, int number, std::string_view path,
                           uint64_t largest_bytes) {
  if (const ErrorNumber error = numberFreeToOpen(fs, number)) return error;
  ResolvedPath resolved;
  if (const ErrorNumber error = resolvePath(fs, path, resolved)) return error;
  if (!resolved.exists) return kFileNotFound;
  return openHostFileForReading(fs, number, resolved.host, largest_bytes);
}

namespace {

// Only a regular file is ever opened: a FIFO would block the open, and a device (or a link to
// one, such as /dev/zero) could give bytes without end or act on being opened.
ErrorNumber openRegularFile(const stdfs::path& host, uint64_t largest_bytes, int& fd,
                            struct stat& status) {
  if (::stat(host.c_str(), &status) != 0)
    return errno == ENOENT ? kFileNotFound : accessError(errno);
  if (!S_ISREG(status.st_mode)) return kPathFileAccessError;
  if (static_cast<uint64_t>(status.st_size) > largest_bytes) return kOutOfMemory;
  // Should the name have been replaced since the test, O_NONBLOCK still lets the open return at
  // once, and the descriptor is tested again.
  fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kFileNotFound : accessError(errno);
  ErrorNumber error = kNoError;
  if (::fstat(fd, &status) != 0)
    error = kDeviceIoError;
  else if (!S_ISREG(status.st_mode))
    error = kPathFileAccessError;
  else if (static_cast<uint64_t>(status.st_size) > largest_bytes)
    error = kOutOfMemory;
  if (error != kNoError) {
    ::close(fd);
    fd = -1;
  }
  return error;
}

}  // namespace

ErrorNumber readRegularFileInPieces(const stdfs::path& host,
                                    const std::function<bool(std::string_view)>& piece) {
  int fd = -1;
  struct stat status {};
  if (const ErrorNumber error = openRegularFile(host, UINT64_MAX, fd, status)) return error;
  std::string block(1u << 20, '\0');
  ErrorNumber result = kNoError;
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result = kDeviceIoError;
      break;
    }
    if (got == 0 || !piece(std::string_view(block.data(), static_cast<size_t>(got)))) break;
  }
  ::close(fd);
  return result;
}

ErrorNumber readRegularFile(const stdfs::path& host, uint64_t largest_bytes, std::string& bytes) {
  int fd = -1;
  struct stat status {};
  if (const ErrorNumber error = openRegularFile(host, largest_bytes, fd, status)) return error;
  const auto refuse = [fd](ErrorNumber error) {
    ::close(fd);
    return error;
  };
  // Read into a buffer of the file's size and one byte more, so that a file that grows while it
  // is read (or one that tells no size, as some system files) is still held to the bound.
  std::string text(static_cast<size_t>(status.st_size) + 1, '\0');
  size_t size = 0;
  for (;;) {
    if (size == text.size()) {
      if (size > largest_bytes) return refuse(kOutOfMemory);
      text.resize(static_cast<size_t>(std::min<uint64_t>(2 * size, largest_bytes + 1)));
    }
    const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refuse(kDeviceIoError);
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  ::close(fd);
  text.resize(size);
  bytes = std::move(text);
  return kNoError;
}

ErrorNumber openHostFileForReading(FileSystem& fs, int number, const stdfs::path& host,
                                   uint64_t largest_bytes) {
  if (const ErrorNumber error = numberFreeToOpen(fs, number)) return error;
  std::string text;
  if (const ErrorNumber error = readRegularFile(host, largest_bytes, text)) return error;
  // DOS text files may end with a Ctrl-Z.
  if (const size_t eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
  OpenFile file;
  file.reader.text = std::move(text);
  fs.open_files.emplace(number, std::move(file));
  return kNoError;
}

ErrorNumber openForWriting(FileSystem& fs, int number, std::string_view path) {
  if (const ErrorNumber error = numberFreeToOpen(fs, number)) return error;
  OpenFile file;
  if (const ErrorNumber error = resolveWriteTarget(fs, path, file.target_path)) return error;
  if (const int err = openTemporary(file.target_path, file.temporary)) return temporaryError(err);
  file.writing = true;
  fs.open_files.emplace(number, std::move(file));
  return kNoError;
}

ErrorNumber flushFile(FileSystem& fs, int number) {
  OpenFile* file = nullptr;
  if (const ErrorNumber error = fileOf(fs, number, true, file)) return error;
  if (file->failed) return kDeviceIoError;
  if (!writeAll(fs, file->temporary.fd, file->pending) || ::fsync(file->temporary.fd) != 0) {
    abandon(*file);
    return kDeviceIoError;
  }
  file->pending.clear();
  return kNoError;
}

ErrorNumber closeFile(FileSystem& fs, int number) {
  const auto it = fs.open_files.find(number);
  if (it == fs.open_files.end()) return kNoError;
  OpenFile& file = it->second;
  ErrorNumber result = kNoError;
  if (file.writing) {
    if (file.failed) {
      result = kDeviceIoError;
    } else {
      TemporaryFile& t = file.temporary;
      bool complete = writeAll(fs, t.fd, file.pending) && ::fsync(t.fd) == 0;
      complete = complete && nameTemporary(t) == 0 &&
                 ::rename(t.named.c_str(), file.target_path.c_str()) == 0;
      if (complete) t.named.clear();
      complete = ::close(t.fd) == 0 && complete;
      t.fd = -1;
      if (complete) {
        syncDirectory(file.target_path.parent_path());
      } else {
        abandon(file);
        result = kDeviceIoError;
      }
    }
  }
  fs.open_files.erase(it);
  return result;
}

ErrorNumber closeAllFiles(FileSystem& fs) {
  ErrorNumber first_error = kNoError;
  while (!fs.open_files.empty()) {
    const ErrorNumber error = closeFile(fs, fs.open_files.begin()->first);
    if (!first_error) first_error = error;
  }
  return first_error;
}

bool isOpen(const FileSystem& fs, int number) { return fs.open_files.count(number) != 0; }

ErrorNumber writeText(FileSystem& fs, int number, std::string_view text) {
  return append(fs, number, text);
}

ErrorNumber writeInteger(FileSystem& fs, int number, long long value) {
  return append(fs, number, formatInteger(value));
}

ErrorNumber writeSingle(FileSystem& fs, int number, float value) {
  return append(fs, number, formatSingle(value));
}

ErrorNumber writeZoneStep(FileSystem& fs, int number) {
  OpenFile* file = nullptr;
  if (const ErrorNumber error = fileOf(fs, number, true, file)) return error;
  return append(fs, number, std::string(nextPrintZone(file->column) - file->column, ' '));
}

ErrorNumber writeLineEnd(FileSystem& fs, int number) { return append(fs, number, "\r\n"); }

ErrorNumber readText(FileSystem& fs, int number, std::string& out) {
  OpenFile* file = nullptr;
  if (const ErrorNumber error = fileOf(fs, number, false, file)) return error;
  return readTextItem(file->reader, out);
}

ErrorNumber readNumber(FileSystem& fs, int number, double& out) {
  OpenFile* file = nullptr;
  if (const ErrorNumber error = fileOf(fs, number, false, file)) return error;
  return readNumberItem(file->reader, out);
}

bool atEndOfFile(const FileSystem& fs, int number) {
  const auto it = fs.open_files.find(number);
  return it == fs.open_files.end() || it->second.writing || atEnd(it->second.reader);
}

}  // namespace tavi
