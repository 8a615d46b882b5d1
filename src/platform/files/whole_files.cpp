// Whole files: read at once, or written as a set that replaces its old files only complete.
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
  std::vector<HostFileBytes> targets(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (const ErrorNumber error = resolveWriteTarget(fs, files[i].path, targets[i].target))
      return error;
    targets[i].bytes = files[i].bytes;
  }
  const HostFilesOutcome outcome = replaceHostFiles(fs, targets);
  switch (outcome.step) {
    case HostFilesOutcome::kDone:
      return kNoError;
    case HostFilesOutcome::kNotRegular:
      return kPathFileAccessError;
    case HostFilesOutcome::kOpen:
      return temporaryError(outcome.err);
    case HostFilesOutcome::kWrite:
      return kDeviceIoError;
    case HostFilesOutcome::kPlace:
      break;
  }
  const ErrorNumber error = accessError(outcome.err);
  return error == kPathNotFound ? kDeviceIoError : error;
}

}  // namespace tavi
