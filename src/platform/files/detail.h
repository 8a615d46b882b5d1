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

// Removes the hidden temporaries in the directory whose writing process no longer runs.
void removeDeadTemporaries(const std::filesystem::path& directory);
// A fresh hidden temporary's name in the directory.
std::filesystem::path temporaryName(const std::filesystem::path& directory);
// Opens a temporary beside `target`, with an old target's permissions, after removing the dead
// ones of that folder. 0 or the errno of the failure.
int openTemporary(const std::filesystem::path& target, TemporaryFile& out);
// Gives an unnamed temporary its hidden name (for the rename into place). 0 or the errno.
int nameTemporary(TemporaryFile& t);
// Closes the temporary and removes its name, if it has one.
void dropTemporary(TemporaryFile& t);

// The host file a typed path writes: an old file under its own spelling, a new file under its
// name in capitals. 75 when it is a directory; the errors of resolvePath.
[[nodiscard]] ErrorNumber resolveWriteTarget(FileSystem& fs, std::string_view path,
                                             std::filesystem::path& target);
// The run-time error of a temporary that could not be opened beside a target.
ErrorNumber temporaryError(int err);

}  // namespace tavi::files_detail
