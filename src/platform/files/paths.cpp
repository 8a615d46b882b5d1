#include "platform/files/files.h"

#include <unistd.h>

#include <system_error>

#include "platform/errors.h"
#include "platform/files/detail.h"
#include "platform/text/code_page.h"

namespace tavi {

namespace stdfs = std::filesystem;

namespace {

char driveLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

namespace files_detail {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (pcCapital(static_cast<uint8_t>(a[i])) != pcCapital(static_cast<uint8_t>(b[i])))
      return false;
  return true;
}

bool hasDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = driveLetter(path[0]);
  return letter >= 'A' && letter <= 'Z';
}

bool canEnter(const FileSystem& fs, const stdfs::path& directory) {
  for (const stdfs::path& refused : fs.not_enterable) {
    std::error_code ec;
    if (stdfs::equivalent(refused, directory, ec)) return false;
  }
  return ::access(directory.c_str(), X_OK) == 0;
}

ErrorNumber directoryError(const FileSystem& fs, const ResolvedPath& resolved) {
  std::error_code ec;
  if (!resolved.exists || !stdfs::is_directory(resolved.host, ec)) return kPathNotFound;
  if (!canEnter(fs, resolved.host)) return kPathFileAccessError;
  return kNoError;
}

}  // namespace files_detail

bool isHostPath(std::string_view path) {
  return path.starts_with('/') || path.starts_with("./") || path.starts_with("../") ||
         path == "." || path == "..";
}

using namespace files_detail;

namespace {

std::vector<std::string> splitComponents(std::string_view text, bool backslash_too) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '/' || (backslash_too && c == '\\')) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// The host name of the entry of `directory` that a typed name (PC text) names: the name's own
// UTF-8 spelling when it exists, else the first in byte order of the names that equal it
// ignoring case. A host name the PC set cannot spell is never found this way. Empty when there
// is none.
std::string findEntry(const stdfs::path& directory, std::string_view name) {
  std::error_code ec;
  const std::string spelled = utf8OfPcText(name);
  if (stdfs::exists(stdfs::symlink_status(directory / spelled, ec))) return spelled;
  std::string best, shown;
  stdfs::directory_iterator it(directory, ec);
  for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (pcTextOfHostName(candidate, shown) && equalIgnoringCase(shown, name) &&
        (best.empty() || candidate < best))
      best = std::move(candidate);
  }
  return best;
}

// Walks `parts` down from root/stack. In DOS paths "." and ".." are taken here, ".." never
// above the root; in host paths they are plain names the host resolves.
ErrorNumber walk(const FileSystem& fs, const stdfs::path& root, std::vector<std::string> stack,
                 const std::vector<std::string>& parts, bool dos, ResolvedPath& out) {
  auto here = [&] {
    stdfs::path p = root;
    for (const std::string& c : stack) p /= c;
    return p;
  };
  stdfs::path dir = here();
  out.exists = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (dos && part == ".") continue;
    if (dos && part == "..") {
      if (stack.empty()) return kPathNotFound;
      stack.pop_back();
      dir = here();
      continue;
    }
    if (!canEnter(fs, dir)) return kPathFileAccessError;
    std::string name = findEntry(dir, part);
    std::error_code ec;
    if (name.empty()) {
      if (!last) return kPathNotFound;
      out.exists = false;
      name = utf8OfPcText(part);
    } else if (!last && !stdfs::is_directory(dir / name, ec)) {
      return kPathNotFound;
    }
    stack.push_back(name);
    dir /= name;
  }
  out.host = dir;
  if (dos) out.components = std::move(stack);
  return kNoError;
}

}  // namespace

FileSystem::FileSystem() {
  std::error_code ec;
  drive_roots['B' - 'A'] = stdfs::current_path(ec);
}

FileSystem::~FileSystem() {
  // At the end of the run no one is left to tell; a file that cannot be completed leaves the old
  // one as it was.
  ignoreError(closeAllFiles(*this));
}

ErrorNumber mapDrive(FileSystem& fs, char letter, const stdfs::path& host_directory) {
  if (!hasDrive(std::string{letter, ':'})) return kIllegalFunctionCall;
  const int index = driveLetter(letter) - 'A';
  std::error_code ec;
  stdfs::path absolute = stdfs::absolute(host_directory, ec);
  fs.drive_roots[index] = ec ? host_directory : absolute;
  fs.drive_current[index].clear();
  return kNoError;
}

void unmapDrive(FileSystem& fs, char letter) {
  if (!hasDrive(std::string{letter, ':'})) return;
  const int index = driveLetter(letter) - 'A';
  fs.drive_roots[index].clear();
  fs.drive_current[index].clear();
}

ErrorNumber resolvePath(FileSystem& fs, std::string_view path, ResolvedPath& out) {
  out = ResolvedPath{};
  if (isHostPath(path)) {
    out.display = std::string(path);
    return walk(fs, path.starts_with('/') ? "/" : ".", {}, splitComponents(path, false), false,
                out);
  }
  char drive = fs.default_drive;
  if (hasDrive(path)) {
    drive = driveLetter(path[0]);
    path.remove_prefix(2);
  }
  const int index = drive - 'A';
  const stdfs::path& root = fs.drive_roots[index];
  std::error_code ec;
  if (root.empty() || !stdfs::is_directory(root, ec)) {
    fs.failed_drive = drive;
    return kDiskNotReady;
  }
  out.drive = drive;
  const bool from_root = path.starts_with('\\') || path.starts_with('/');
  const ErrorNumber error =
      walk(fs, root, from_root ? std::vector<std::string>{} : fs.drive_current[index],
           splitComponents(path, true), true, out);
  if (error) return error;
  out.display = std::string{drive, ':', '\\'};
  std::string shown;
  for (size_t i = 0; i < out.components.size(); ++i) {
    pcTextOfHostName(out.components[i], shown);
    out.display += (i ? "\\" : "") + shown;
  }
  return kNoError;
}

ErrorNumber changeDirectory(FileSystem& fs, std::string_view path) {
  ResolvedPath resolved;
  ErrorNumber error = resolvePath(fs, path, resolved);
  if (!error) error = directoryError(fs, resolved);
  if (error) return error;
  if (resolved.drive) fs.drive_current[resolved.drive - 'A'] = resolved.components;
  return kNoError;
}

}  // namespace tavi
