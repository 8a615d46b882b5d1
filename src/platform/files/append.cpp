// Appending to host files, one complete and durable append a call. Unlike the sequential files,
// which replace their target whole when closed, these grow in place: a run of four hours must
// not rewrite what it has kept at every scan.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/detail.h"
#include "platform/files/files.h"

namespace tavi {

namespace stdfs = std::filesystem;
using namespace files_detail;

namespace {

ErrorNumber failure(ErrorNumber error, int err, std::string& reason) {
  reason = std::generic_category().message(err);
  return error;
}

}  // namespace

ErrorNumber appendToHostFile(FileSystem& fs, const stdfs::path& file, AppendTo mode,
                             std::string_view bytes, std::string& reason) {
  reason.clear();
  const stdfs::path directory = file.has_parent_path() ? file.parent_path() : stdfs::path(".");
  std::error_code ec;
  if (mode == AppendTo::kNewFile && !stdfs::is_directory(directory, ec)) {
    stdfs::create_directories(directory, ec);
    // A file where a directory should be reads as "exists"; it is no directory all the same.
    if (ec)
      return failure(kPathNotFound, ec == std::errc::file_exists ? ENOTDIR : ec.value(), reason);
  }
  if (stdfs::is_directory(directory, ec) && !canEnter(fs, directory))
    return failure(kPathFileAccessError, EACCES, reason);

  // No link is followed and nothing can block the open (a FIFO, a device): only a regular file
  // is written.
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  if (mode == AppendTo::kNewFile) flags |= O_CREAT | O_EXCL;
  const int fd = ::open(file.c_str(), flags, 0666);
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST) return failure(kFileAlreadyExists, err, reason);
    if (err == ELOOP || err == ENXIO) return failure(kPathFileAccessError, err, reason);
    return failure(accessError(err), err, reason);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    reason = "not a regular file";
    return kPathFileAccessError;
  }
  const off_t length = status.st_size;

  if (!writeAll(fs, fd, bytes) || ::fdatasync(fd) != 0) {
    const int err = errno;
    // What did get written is taken back, so that the file ends with the last whole append.
    if (mode == AppendTo::kNewFile) {
      ::unlink(file.c_str());
    } else if (::ftruncate(fd, length) == 0) {
      ::fdatasync(fd);
    }
    ::close(fd);
    return failure(kDeviceIoError, err, reason);
  }
  ::close(fd);
  if (mode == AppendTo::kNewFile) syncDirectory(directory);
  return kNoError;
}

}  // namespace tavi
