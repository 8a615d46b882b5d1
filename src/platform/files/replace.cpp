// Replacing a host file whole, for files a library writes by name (the pictures): the same
// temporary-file-and-rename as the sequential files, so that a disk that fills up midway leaves
// the old file, never part of a new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/detail.h"
#include "platform/files/files.h"

namespace tavi {

namespace stdfs = std::filesystem;
using namespace files_detail;

namespace {

constexpr int kTemporaryNameAttempts = 1000;

// The written file on the disk, not only in the page cache: a rename that lands before the data
// would leave an empty file in the target's place after a power failure.
bool syncFile(const stdfs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace

ErrorNumber replaceHostFile(const stdfs::path& target,
                            const std::function<bool(const stdfs::path& temporary)>& write) {
  std::string reason;
  return replaceHostFile(target, write, reason);
}

ErrorNumber replaceHostFile(const stdfs::path& target,
                            const std::function<bool(const stdfs::path& temporary)>& write,
                            std::string& reason) {
  const auto failed = [&reason](int err, ErrorNumber error) {
    reason = std::strerror(err);
    return error;
  };
  reason.clear();
  struct stat old_status {};
  const bool old = ::stat(target.c_str(), &old_status) == 0;
  if (old && S_ISDIR(old_status.st_mode)) return failed(EISDIR, kPathFileAccessError);
  // The library writes by name, so this temporary has one from the start.
  const stdfs::path directory = target.has_parent_path() ? target.parent_path() : stdfs::path(".");
  removeDeadTemporaries(directory);
  stdfs::path temporary;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kTemporaryNameAttempts) return failed(EEXIST, kDeviceIoError);
    temporary = temporaryName(directory);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    if (errno != EEXIST) return failed(errno, accessError(errno));
  }
  if (old && S_ISREG(old_status.st_mode)) ::chmod(temporary.c_str(), old_status.st_mode & 07777);
  errno = 0;
  const bool written = write(temporary);
  if (!written || !syncFile(temporary)) {
    const int err = errno;
    ::unlink(temporary.c_str());
    if (err == 0) {
      reason = "the picture could not be made";
      return kDeviceIoError;
    }
    return failed(err, kDeviceIoError);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return failed(err, accessError(err));
  }
  syncDirectory(directory);
  return kNoError;
}

}  // namespace tavi
