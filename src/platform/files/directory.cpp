// Directory listings and wildcard deletes, done in code: no shell ever sees a typed name.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <system_error>
#include <tuple>

#include "platform/errors.h"
#include "platform/files/detail.h"
#include "platform/files/files.h"
#include "platform/text/code_page.h"

namespace tavi {

namespace stdfs = std::filesystem;

namespace {

// Name part and extension part, split at the last ".".
std::pair<std::string_view, std::string_view> splitName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool matchesPart(std::string_view pattern, std::string_view part) {
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= part.size()) {
      if (pattern[i] != '?') return false;  // "?" also matches the padding past the end
    } else if (pattern[i] != '?' && pcCapital(static_cast<uint8_t>(pattern[i])) !=
                                        pcCapital(static_cast<uint8_t>(part[i]))) {
      return false;
    }
  }
  return part.size() <= i;
}

// The directory part of a pattern (kept with its final separator) and the name pattern.
std::pair<std::string_view, std::string_view> splitPattern(std::string_view pattern) {
  const size_t cut = isHostPath(pattern) ? pattern.rfind('/')
                                                       : pattern.find_last_of("\\/");
  if (cut != std::string_view::npos) return {pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
  if (files_detail::hasDrive(pattern)) return {pattern.substr(0, 2), pattern.substr(2)};
  return {{}, pattern};
}

ErrorNumber matchFiles(FileSystem& fs, std::string_view pattern, ResolvedPath& directory,
                       std::vector<DirectoryEntry>& out) {
  out.clear();
  auto [directory_text, name_pattern] = splitPattern(pattern);
  if (const ErrorNumber error = resolvePath(fs, directory_text, directory)) return error;
  if (const ErrorNumber error = files_detail::directoryError(fs, directory)) return error;
  if (name_pattern.empty()) name_pattern = "*.*";
  std::error_code ec;
  stdfs::directory_iterator it(directory.host, ec);
  for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
    std::string host_name = it->path().filename().string();
    // Patterns are typed, so they are matched against the name as the screen shows it.
    std::string shown;
    pcTextOfHostName(host_name, shown);
    if (host_name.starts_with('.') || !matchesPattern(name_pattern, shown)) continue;
    struct stat status {};
    if (::stat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    const auto [name, extension] = splitName(shown);
    out.push_back({host_name, std::string(name), std::string(extension),
                   static_cast<uint64_t>(status.st_size), static_cast<int64_t>(status.st_mtime)});
  }
  if (ec) {
    out.clear();
    return kPathFileAccessError;
  }
  std::sort(out.begin(), out.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return std::tuple(pcCapitals(a.name), pcCapitals(a.extension), a.host_name) <
           std::tuple(pcCapitals(b.name), pcCapitals(b.extension), b.host_name);
  });
  return out.empty() ? kFileNotFound : kNoError;
}

std::string padRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string padLeft(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string localDateTime(int64_t unix_s) {
  const std::time_t t = static_cast<std::time_t>(unix_s);
  std::tm local {};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m-%d-%Y  %H:%M", &local);
  return text;
}

}  // namespace

bool matchesPattern(std::string_view pattern, std::string_view shown_name) {
  const auto [pattern_name, pattern_extension] = splitName(pattern);
  const auto [name, extension] = splitName(shown_name);
  return matchesPart(pattern_name, name) && matchesPart(pattern_extension, extension);
}

ErrorNumber listMatchingFiles(FileSystem& fs, std::string_view pattern,
                              std::vector<DirectoryEntry>& out) {
  ResolvedPath directory;
  return matchFiles(fs, pattern, directory, out);
}

ErrorNumber directoryListing(FileSystem& fs, std::string_view pattern,
                             std::vector<std::string>& lines) {
  lines.clear();
  ResolvedPath directory;
  std::vector<DirectoryEntry> entries;
  if (const ErrorNumber error = matchFiles(fs, pattern, directory, entries)) return error;
  lines.push_back("");
  if (directory.drive) {
    std::string root;
    pcTextOfHostName(fs.drive_roots[directory.drive - 'A'].string(), root);
    lines.push_back(std::string(" Volume in drive ") + directory.drive + " is " + root);
  } else {
    lines.push_back(" Volume is the host file system");
  }
  lines.push_back(" Directory of " + directory.display);
  lines.push_back("");
  uint64_t total_bytes = 0;
  for (const DirectoryEntry& entry : entries) {
    lines.push_back(padRight(pcCapitals(entry.name), 8) + " " +
                    padRight(pcCapitals(entry.extension), 3) + " " +
                    padLeft(std::to_string(entry.size_bytes), 10) + "  " +
                    localDateTime(entry.modified_unix_s));
    total_bytes += entry.size_bytes;
  }
  lines.push_back(padLeft(std::to_string(entries.size()), 9) + " file(s) " +
                  padLeft(std::to_string(total_bytes), 14) + " bytes");
  return kNoError;
}

ErrorNumber deleteMatchingFiles(FileSystem& fs, std::string_view pattern, int* deleted) {
  if (deleted) *deleted = 0;
  std::vector<DirectoryEntry> entries;
  if (const ErrorNumber error = listMatchingFiles(fs, pattern, entries)) return error;
  return deleteListedFiles(fs, pattern, entries, deleted);
}

ErrorNumber deleteListedFiles(FileSystem& fs, std::string_view pattern,
                              const std::vector<DirectoryEntry>& entries, int* deleted) {
  if (deleted) *deleted = 0;
  ResolvedPath directory;
  if (const ErrorNumber error = resolvePath(fs, splitPattern(pattern).first, directory))
    return error;
  if (const ErrorNumber error = files_detail::directoryError(fs, directory)) return error;
  ErrorNumber result = kFileNotFound;
  int count = 0;
  for (const DirectoryEntry& entry : entries) {
    const stdfs::path host = directory.host / entry.host_name;
    struct stat status {};
    if (::stat(host.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    std::error_code ec;
    if (stdfs::remove(host, ec) && !ec) {
      ++count;
      if (result == kFileNotFound) result = kNoError;
    } else {
      result = kPathFileAccessError;
    }
  }
  if (deleted) *deleted = count;
  return result;
}

}  // namespace tavi
