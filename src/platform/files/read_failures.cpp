// Why a file could not be read, in words for a message that names it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/files.h"

namespace tavi {

std::string readFailureReason(const std::filesystem::path& host, ErrorNumber error,
                              uint64_t largest_bytes) {
  switch (error) {
    case kFileNotFound:
      return "no such file";
    case kPathNotFound:
      return "no such directory";
    case kOutOfMemory:
      return "larger than " + std::to_string(largest_bytes) + " bytes, more than such a file holds";
    case kPathFileAccessError: {
      struct stat status {};
      if (::stat(host.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return "a directory, not a regular file";
        if (S_ISFIFO(status.st_mode)) return "a FIFO, not a regular file";
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device, not a regular file";
        if (S_ISSOCK(status.st_mode)) return "a socket, not a regular file";
      }
      if (::access(host.c_str(), R_OK) != 0) return std::strerror(errno);
      return "cannot be read";
    }
    case kDiskNotReady:
      return "the drive is not ready";
    default:
      break;
  }
  return "a read error on the disk";
}

}  // namespace tavi
