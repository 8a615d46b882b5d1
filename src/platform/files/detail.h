#pragma once
// Helpers shared by the files service's sources; not part of its contract.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace tavi::files_detail {

// PC text (names as typed and as listed) compared ignoring case, by the PC set's capitals.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// "X:" at the start, X a letter.
bool hasDrive(std::string_view path);

// Whether the directory can be entered: not one the test hook refuses, and searchable.
bool canEnter(const FileSystem& fs, const std::filesystem::path& directory);
// 0 when a resolved path is a directory that can be entered; 76 when it is missing or not a
// directory; 75 when it cannot be entered.
[[nodiscard]] ErrorNumber directoryError(const FileSystem& fs, const ResolvedPath& resolved);

// The error number of a failed open or stat, by its errno.
ErrorNumber accessError(int err);
// Writes all of `data` as far as the disk (and the free-space test hook) allows; false with
// errno set when it stops short.
bool writeAll(FileSystem& fs, int fd, std::string_view data);
// Makes a rename or a new entry in the directory durable; a failure here no longer endangers
// what the files hold.
void syncDirectory(const std::filesystem::path& directory);

// A file written under a temporary name beside its target, which it replaces whole by rename.
struct Replacement {
  std::filesystem::path target;     // an old file's own spelling, a new file's name in capitals
  std::filesystem::path temporary;  // hidden (".tavi-..."), so no listing shows it
  int fd = -1;                      // the temporary file, open for writing
};
// Resolves the typed path and opens a fresh temporary file beside the target, with an old
// target's mode. 75 when the target is a directory or the directory cannot be written; the
// errors of resolvePath.
[[nodiscard]] ErrorNumber openReplacement(FileSystem& fs, std::string_view path, Replacement& out);

}  // namespace tavi::files_detail
