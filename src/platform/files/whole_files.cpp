// Whole files: read at once, or written as a set that replaces its old files only complete.
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/files/detail.h"
#include "platform/files/files.h"

namespace tavi {

using namespace files_detail;

ErrorNumber readWholeFile(FileSystem& fs, std::string_view path, uint64_t largest_bytes,
                          std::string& bytes) {
  ResolvedPath resolved;
  if (const ErrorNumber error = resolvePath(fs, path, resolved)) return error;
  if (!resolved.exists) return kFileNotFound;
  return readRegularFile(resolved.host, largest_bytes, bytes);
}

ErrorNumber writeWholeFiles(FileSystem& fs, const std::vector<WholeFile>& files) {
  std::vector<Replacement> written;
  const auto abandon = [&written](ErrorNumber error) {
    for (Replacement& r : written) {
      if (r.fd >= 0) ::close(r.fd);
      ::unlink(r.temporary.c_str());
    }
    return error;
  };
  for (const WholeFile& file : files) {
    Replacement r;
    if (const ErrorNumber error = openReplacement(fs, file.path, r)) return abandon(error);
    written.push_back(std::move(r));
    Replacement& last = written.back();
    const bool complete = writeAll(fs, last.fd, file.bytes) && ::fsync(last.fd) == 0;
    const bool closed = ::close(last.fd) == 0;
    last.fd = -1;
    if (!complete || !closed) return abandon(kDeviceIoError);
  }
  for (size_t i = 0; i < written.size(); ++i) {
    if (::rename(written[i].temporary.c_str(), written[i].target.c_str()) != 0) {
      const ErrorNumber error = accessError(errno);
      written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(i));
      return abandon(error == kPathNotFound ? kDeviceIoError : error);
    }
  }
  for (const Replacement& r : written) syncDirectory(r.target.parent_path());
  return kNoError;
}

}  // namespace tavi
