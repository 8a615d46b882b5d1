#pragma once
// Files and paths: DOS-style drive paths over host directories, sequential text files by number
// (as OPEN ... AS #n), directory listings and wildcard deletes. Everything is done in code; no
// shell is ever run, so a typed name cannot run a command.
//
// Paths
//   "B:\DATA\X.FLS"   from the root of drive B (its host directory)
//   "B:X.FLS"         from the current directory of drive B (the root until changeDirectory)
//   "\DATA\X.FLS"     from the root of the default drive, B
//   "X.FLS"           from the current directory of the default drive
//   "/abs/x", "./x", "../x", ".", ".."   host paths, taken as they are (relative ones from the
//                     process's current directory); no drive applies
// In DOS paths "\" and "/" both separate components, "." stays and ".." goes up one directory but
// never above the drive's root (76), so a DOS path stays inside its drive's host tree. A drive
// letter with no mapping, or mapped to a missing host directory, is not ready (71); failedDrive
// tells which letter it was.
//
// Names. Typed paths and the names listed are PC text (code page 437), as the screen shows them;
// host names are UTF-8. Every typed component names the existing entry whose name, in PC text,
// equals it ignoring case by the PC set's capitals (platform/text/code_page.h: ä and Ä alike): its own UTF-8
// spelling first, else the first such name in byte order. A file that does not exist yet is
// created with its UTF-8 name in those capitals. A host name with characters the PC set lacks is
// listed with "?" in their place and cannot be named by a typed path (only wildcards match it).
//
// Every call returns 0 or a run-time error number (errors.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace tavi {

// Reads items from a text by the data files' reading rules:
// - items follow one another whatever lines they are on; blanks (spaces, tabs) before an item are
//   skipped; a line end is CR LF, LF or a lone CR;
// - an empty line (or nothing before a comma) is an empty item: "" or 0;
// - a number ends at a blank, a comma or a line end; blanks after it up to a comma or a line end
//   belong to it, and that comma or line end is taken with it;
// - a text item ends at a comma or a line end (its trailing blanks are kept); one that begins
//   with a double quote runs to the closing quote, over commas and line ends, and blanks and one
//   comma or line end after the quote belong to it.
// The data-file reader and the disk listing both read through this.
struct ItemReader {
  std::string text;
  size_t position = 0;
};

// 0, or 62 (input past end) when only blanks are left; `out` is untouched then.
[[nodiscard]] ErrorNumber readTextItem(ItemReader& reader, std::string& out);
// 0; 62 as above; 13 when the item is not a number (sign, digits, point, exponent with E or D,
// nothing else), with `out` set to 0 and the item consumed, so a reader that must refuse broken
// files can, and one that wants the old lenient reading can go on; 6 when it is too large.
[[nodiscard]] ErrorNumber readNumberItem(ItemReader& reader, double& out);
// True when only blanks are left before the end (the next read would give 62).
bool atEnd(const ItemReader& reader);

// A new file beside the file it is to replace: unnamed where the file system allows (a crash
// while it is written leaves nothing), else under a hidden name (".tavi-PID-N.tmp"), which no
// listing shows; every later write in the folder removes those of processes no longer running.
struct TemporaryFile {
  std::filesystem::path directory;
  int fd = -1;                  // open for writing
  std::filesystem::path named;  // its hidden name; empty while it has none
};

// One file opened by number.
struct OpenFile {
  bool writing = false;
  // Reading: the whole file, read at open.
  ItemReader reader;
  // Writing: items go to `pending`, then to a temporary file beside the target, which replaces
  // the target by rename only when the file is closed complete.
  TemporaryFile temporary;
  std::filesystem::path target_path;
  std::string pending;
  int column = 1;       // print position on the current line, from 1
  bool failed = false;  // a write failed; the temporary file is already gone
};

struct FileSystem {
  // Maps B: to the process's current directory.
  FileSystem();
  // Closes every open file (complete writes replace their targets).
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // Host directory of each drive A: to Z:; empty for a drive with no mapping.
  std::array<std::filesystem::path, 26> drive_roots;
  // Current directory of each drive: components below its root, in their host spelling.
  std::array<std::vector<std::string>, 26> drive_current;
  char default_drive = 'B';
  // The drive letter of the last "not ready" (71), for the error message.
  char failed_drive = 0;
  std::map<int, OpenFile> open_files;
  // Where every completed scan of a run is kept (the launcher's --keep-scans); empty: nowhere.
  std::filesystem::path kept_scans_directory;

  // Test hooks, since tests run as root where permissions do not bite and no disk fills up.
  // Host directories treated as if they could not be entered.
  std::vector<std::filesystem::path> not_enterable;
  // When not negative: the bytes of file data the disk still takes; writing past them fails as
  // on a full disk.
  int64_t free_space_bytes = -1;
};

// --- Drives and paths (paths.cpp)

// "/...", "./...", "../...", "." or "..": a host path, taken as it stands (no drive mapping).
bool isHostPath(std::string_view path);

// 0, or 5 when `letter` is not a letter. The drive's current directory goes back to its root.
[[nodiscard]] ErrorNumber mapDrive(FileSystem& fs, char letter,
                                   const std::filesystem::path& host_directory);
void unmapDrive(FileSystem& fs, char letter);
inline char failedDrive(const FileSystem& fs) { return fs.failed_drive; }

struct ResolvedPath {
  std::filesystem::path host;  // the host path, found components in their host spelling
  char drive = 0;              // the drive letter; 0 for a host path
  std::vector<std::string> components;  // DOS path: components below the drive's root
  std::string display;         // "B:\DATA" for a DOS path, the typed text for a host path
  bool exists = false;         // whether the last component exists on the host
};

// Finds the host path of a typed path. Every component but the last must be an existing
// directory that can be entered: 76 when one is missing or not a directory (or ".." climbs above
// the root), 75 when one cannot be entered, 71 for a drive that is not ready. The last component
// may be missing (`exists` false).
[[nodiscard]] ErrorNumber resolvePath(FileSystem& fs, std::string_view path, ResolvedPath& out);

// The change-directory test: 0 and the path becomes its drive's current directory (a host path
// is only tested); 76 when it does not exist or is not a directory, 75 when it exists but cannot
// be entered, 71 for a drive that is not ready.
[[nodiscard]] ErrorNumber changeDirectory(FileSystem& fs, std::string_view path);

// --- Sequential files by number 1 to 255 (sequential.cpp)
//
// 52 for a number outside 1 to 255 or not open, 54 for reading a file open for writing or the
// reverse, 55 for opening a number already open.

// The whole file is read at once; a Ctrl-Z ends the text as in DOS text files. Only a regular
// file (or a link to one) is read, so that no name can block the call or feed it without end:
// 75 for a directory, a FIFO, a device or a socket, and when the file cannot be read; 7 (out of
// memory) when it holds more than `largest_bytes`, before anything is read. 53 when the file does
// not exist, 57 on a read fault.
[[nodiscard]] ErrorNumber openForReading(FileSystem& fs, int number, std::string_view path,
                                         uint64_t largest_bytes);
// The same for a file already found on the host (a listed entry), by its host path as it stands.
[[nodiscard]] ErrorNumber openHostFileForReading(FileSystem& fs, int number,
                                                 const std::filesystem::path& host,
                                                 uint64_t largest_bytes);
// The bytes of a regular file as they stand (no Ctrl-Z rule), by the same rules as the reads
// above: 75 for anything but a regular file, 7 when it holds more than `largest_bytes` (before
// anything is read), 53 when it does not exist, 57 on a read fault. For binary files and for
// tools that read other programs' files.
[[nodiscard]] ErrorNumber readRegularFile(const std::filesystem::path& host, uint64_t largest_bytes,
                                          std::string& bytes);
// The reason one of the reads above failed, for a message that names the file: "no such file",
// "a directory, not a regular file", "a FIFO, not a regular file", "a device, not a regular file", "larger
// than N bytes, ...", the host's words for a file that cannot be read.
std::string readFailureReason(const std::filesystem::path& host, ErrorNumber error,
                              uint64_t largest_bytes);
// The same checks, then the bytes handed to `piece` a block at a time, for files read as a
// stream whatever their length; `piece` returns false to stop early.
[[nodiscard]] ErrorNumber readRegularFileInPieces(const std::filesystem::path& host,
                                                  const std::function<bool(std::string_view)>& piece);
// Replaces the file when it is closed complete; until then the old file stays as it was.
// 75 when the path is a directory or the directory cannot be written, 57 on a disk fault.
[[nodiscard]] ErrorNumber openForWriting(FileSystem& fs, int number, std::string_view path);
// Puts everything written so far on the disk (a full disk shows here, not only at the close);
// 57 when that fails, and the file is then abandoned as by a failed write.
[[nodiscard]] ErrorNumber flushFile(FileSystem& fs, int number);
// 0 when the number is not open. For a written file: 0 when it has replaced the target complete;
// 57 when a write failed now or earlier, and then the old file is intact and no temporary file is
// left behind.
[[nodiscard]] ErrorNumber closeFile(FileSystem& fs, int number);
// Closes every open file; the first error of closeFile.
[[nodiscard]] ErrorNumber closeAllFiles(FileSystem& fs);
bool isOpen(const FileSystem& fs, int number);

// Writing items. Numbers in the printed number form (platform/text/numbers.h); a zone step
// moves to the next 14-column print zone (at least one blank; zones go on past column 80 in
// files); a line end is CR LF. 57 when the disk fails (and every later write to that file gives
// 57 too).
[[nodiscard]] ErrorNumber writeText(FileSystem& fs, int number, std::string_view text);
[[nodiscard]] ErrorNumber writeInteger(FileSystem& fs, int number, long long value);
[[nodiscard]] ErrorNumber writeSingle(FileSystem& fs, int number, float value);
[[nodiscard]] ErrorNumber writeZoneStep(FileSystem& fs, int number);
[[nodiscard]] ErrorNumber writeLineEnd(FileSystem& fs, int number);

// Reading items from a file open for reading (ItemReader rules above).
[[nodiscard]] ErrorNumber readText(FileSystem& fs, int number, std::string& out);
[[nodiscard]] ErrorNumber readNumber(FileSystem& fs, int number, double& out);
// EOF(n): true when nothing but blanks is left, or the number is not open for reading.
bool atEndOfFile(const FileSystem& fs, int number);

// --- Appending to a host file (append.cpp)
//
// For records that must survive a crash as they grow (the kept scans): each call is one complete
// append that is on the disk (fdatasync) when the call returns, and a failed one leaves the file as
// it was, cut back to its length before the call, so that it never ends in part of an append. The
// path is a host path taken as it stands; only a regular file is written, never through a link.

enum class AppendTo {
  kNewFile,       // the file must not exist yet (58 when it does); missing directories are made
  kExistingFile,  // the file must exist (76 when it has gone)
};

// 0; 58 as above; 76 when a directory of the path is missing (and cannot be made) or the file
// has gone; 75 when the directory or the file cannot be entered or written, or the path is not a
// regular file; 57 when the write or the sync fails. `reason` receives the host's words for the
// failure (empty on success).
[[nodiscard]] ErrorNumber appendToHostFile(FileSystem& fs, const std::filesystem::path& file,
                                           AppendTo mode, std::string_view bytes,
                                           std::string& reason);

// --- Whole files (whole_files.cpp)
//
// Other programs' files, which are read and written whole: the bytes as they stand, no item
// rules and no Ctrl-Z. Paths are typed (or host paths) as for the sequential files.

// The bytes of the file at `path`, by readRegularFile's rules; 53 when it does not exist, and
// the errors of resolvePath.
[[nodiscard]] ErrorNumber readWholeFile(FileSystem& fs, std::string_view path,
                                        uint64_t largest_bytes, std::string& bytes);

struct WholeFile {
  std::string path;
  std::string bytes;
};

// Writes every file complete under a temporary name beside its target, and only when all of
// them are complete renames them into place: a failure replaces none of the old files and leaves
// no temporary file. (Only a rename that fails after another has succeeded, which a directory
// already written in does not do by itself, would leave a part of the set replaced.) Names as
// openForWriting gives them. 75 when a target is a directory or a directory cannot be written,
// 57 on a disk fault or a full disk, and the errors of resolvePath.
[[nodiscard]] ErrorNumber writeWholeFiles(FileSystem& fs, const std::vector<WholeFile>& files);

// --- Replacing host files as a set (temporaries.cpp)
//
// For files written whole by their host paths (the converter's, and the whole files above):
// every file is written complete and on the disk beside its target first; then they replace
// their targets by rename in their order, one right after the other, so that only a crash
// between two renames can leave a set part old, part new (a BES3T pair's descriptor, renamed
// first, carries a check of its values for that). Should a rename fail, the files already
// replaced get their old ones back. Nothing is left behind on a failure; a crash leaves no
// temporary where the file system has unnamed files. Replaced files keep their permissions.

struct HostFileBytes {
  std::filesystem::path target;
  std::string_view bytes;
};

struct HostFilesOutcome {
  enum Step {
    kDone,
    kNotRegular,  // a target is there and is not a regular file (err EISDIR for a directory)
    kOpen,        // no temporary could be made beside the target
    kWrite,       // writing it or putting it on the disk failed
    kPlace,       // the rename into place failed
  };
  Step step = kDone;
  size_t index = 0;  // the file at fault
  int err = 0;       // its errno
};

HostFilesOutcome replaceHostFiles(FileSystem& fs, const std::vector<HostFileBytes>& files);

// --- Replacing a host file whole (replace.cpp)
//
// For files that a library writes by name (the pictures). `write` gets the path of a new, empty
// file beside the target and writes the whole file there, returning whether it did; only then,
// and once the file is on the disk (fsync), does it replace the target by rename. On any failure
// the temporary file is removed and the target, if there was one, is as it was. The path is a
// host path taken as it stands; the new file keeps the permissions of the one it replaces.
// 0; 76 when the directory does not exist; 75 when it cannot be written or the target is a
// directory; 57 when `write` fails (a full disk) or the file cannot be synced.
[[nodiscard]] ErrorNumber replaceHostFile(
    const std::filesystem::path& target,
    const std::function<bool(const std::filesystem::path& temporary)>& write);
// The same; `reason` receives the host's words for a failure (empty on success).
[[nodiscard]] ErrorNumber replaceHostFile(
    const std::filesystem::path& target,
    const std::function<bool(const std::filesystem::path& temporary)>& write,
    std::string& reason);

// --- Directory listing and deleting (directory.cpp)
//
// A pattern is a directory path followed by a file name with DOS wildcards ("B:\DATA\*.FLS"); an
// empty file name means "*.*". Names are compared as a name part and an extension part (split at
// the last "."), each of any length (long host names are not cut to 8.3), as PC text (the
// pattern as typed, the name as listed) ignoring case:
// "?" matches one character, or nothing past the end of the part ("A?.FLS" matches A.FLS and
// AB.FLS); "*" matches the rest of its part, and what follows it in the part is ignored, as in
// DOS ("*X.FLS" is "*.FLS"). A pattern without "." matches only names without extension. Only
// regular files are matched, never directories, and never hidden host files (names that begin
// with "."). 53 when nothing matches; 76 when the directory does not exist, 75 when it cannot be
// entered or read, 71 for a drive that is not ready.

struct DirectoryEntry {
  std::string host_name;  // the name on the host (UTF-8)
  // The name as the screen shows it (PC text, "?" for what the PC set lacks), split in two:
  std::string name;       // the part before the last "."
  std::string extension;  // the part after it; empty when the name has no "."
  uint64_t size_bytes = 0;
  int64_t modified_unix_s = 0;  // seconds since 1970-01-01 UTC
};

bool matchesPattern(std::string_view pattern, std::string_view shown_name);

// The matching files, sorted by name part, then extension, ignoring case.
[[nodiscard]] ErrorNumber listMatchingFiles(FileSystem& fs, std::string_view pattern,
                                            std::vector<DirectoryEntry>& out);

// The lines of a DIR-like listing, for the caller to print: an empty line, the volume line, the
// directory line, an empty line, one line per file starting with its name part in capitals and a
// blank (then the extension in capitals, the size in bytes, the local date mm-dd-yyyy and time
// hh:mm), and a line with the count of files and bytes.
[[nodiscard]] ErrorNumber directoryListing(FileSystem& fs, std::string_view pattern,
                                           std::vector<std::string>& lines);

// Deletes every matching file of that one directory. 53 when none matches; 75 when one could
// not be deleted (the others are deleted still). `deleted` (if given) receives the count.
[[nodiscard]] ErrorNumber deleteMatchingFiles(FileSystem& fs, std::string_view pattern,
                                              int* deleted = nullptr);
// Deletes these entries of the pattern's directory (as listMatchingFiles gave them for the same
// pattern), each only while it is still a regular file, so that what is deleted is what was
// listed, even when matching files have come since. 53 when none of them is left; 75 when one
// could not be deleted (the others are deleted still).
[[nodiscard]] ErrorNumber deleteListedFiles(FileSystem& fs, std::string_view pattern,
                                            const std::vector<DirectoryEntry>& entries,
                                            int* deleted = nullptr);

}  // namespace tavi
