// Temporary files beside the files they replace. Where the file system allows, a temporary has
// no name at all until it is whole (O_TMPFILE), so a crash while it is written leaves nothing;
// it gets a hidden name only for the rename that puts it in place. The named ones that a crash
// can still leave (a file system without unnamed files, a library that writes by name, the
// instant between the link and the rename) carry the writer's process id, and every later
// write in the folder removes those whose process no longer runs.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/files/detail.h"
#include "platform/files/files.h"

namespace tavi {

namespace stdfs = std::filesystem;

namespace files_detail {
namespace {

constexpr int kTemporaryNameAttempts = 1000;
constexpr const char* kTemporaryMark = "tavi-";

std::atomic<unsigned> next_temporary{0};

stdfs::path directoryOf(const stdfs::path& target) {
  return target.has_parent_path() ? target.parent_path() : stdfs::path(".");
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The process id in a temporary's name: ".tavi-PID-N.tmp", and the forms earlier versions
// left, ".NAME.tavi-PID-N.tmp" and ".NAME.tavi-convert-PID-A-K.tmp" (with ".old" after it for a
// kept old file). 0 for any other name.
pid_t writerOfTemporary(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return 0;
  std::string_view rest = name;
  if (rest.size() > 4 && rest.substr(rest.size() - 4) == ".old") rest.remove_suffix(4);
  if (rest.size() < 4 || rest.substr(rest.size() - 4) != ".tmp") return 0;
  rest.remove_suffix(4);
  const size_t mark = rest.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || rest[mark - 1] != '.') return 0;
  rest.remove_prefix(mark + 5);
  if (rest.substr(0, 8) == "convert-") rest.remove_prefix(8);
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid = rest.substr(0, dash);
  std::string_view counters = rest.substr(dash + 1);
  for (size_t at; (at = counters.find('-')) != std::string_view::npos;) {
    if (!allDigits(counters.substr(0, at))) return 0;
    counters.remove_prefix(at + 1);
  }
  if (!allDigits(pid) || pid.size() > 9 || !allDigits(counters)) return 0;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// A process that is gone: kill(pid, 0) says ESRCH. A live process of another user says EPERM
// and keeps its files.
bool processIsGone(pid_t pid) {
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void removeDeadTemporaries(const stdfs::path& directory) {
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t writer = writerOfTemporary(entry->d_name);
    if (writer == 0 || !processIsGone(writer)) continue;
    struct stat status {};
    if (::fstatat(dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode))
      ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

stdfs::path temporaryName(const stdfs::path& directory) {
  return directory / ("." + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
                      std::to_string(next_temporary++) + ".tmp");
}

int openTemporary(const stdfs::path& target, TemporaryFile& out) {
  TemporaryFile t;
  t.directory = directoryOf(target);
  removeDeadTemporaries(t.directory);
  t.fd = ::open(t.directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  // File systems without unnamed files say so in one of these ways.
  if (t.fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  for (int attempt = 0; t.fd < 0; ++attempt) {
    if (attempt == kTemporaryNameAttempts) return EEXIST;
    t.named = temporaryName(t.directory);
    t.fd = ::open(t.named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (t.fd < 0 && errno != EEXIST) return errno;
  }
  // A replaced file keeps its permissions.
  struct stat old_status {};
  if (::stat(target.c_str(), &old_status) == 0 && S_ISREG(old_status.st_mode))
    ::fchmod(t.fd, old_status.st_mode & 07777);
  out = std::move(t);
  return 0;
}

int nameTemporary(TemporaryFile& t) {
  if (!t.named.empty()) return 0;
  // Linking by the descriptor's /proc name needs no privilege (AT_EMPTY_PATH would).
  const std::string self = "/proc/self/fd/" + std::to_string(t.fd);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const stdfs::path name = temporaryName(t.directory);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.named = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void dropTemporary(TemporaryFile& t) {
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
  if (!t.named.empty()) ::unlink(t.named.c_str());
  t.named.clear();
}

}  // namespace files_detail

using namespace files_detail;

HostFilesOutcome replaceHostFiles(FileSystem& fs, const std::vector<HostFileBytes>& files) {
  HostFilesOutcome outcome;
  const auto fail = [&outcome](HostFilesOutcome::Step step, size_t index, int err) {
    outcome.step = step;
    outcome.index = index;
    outcome.err = err;
    return outcome;
  };
  for (size_t i = 0; i < files.size(); ++i) {
    struct stat status {};
    if (::lstat(files[i].target.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
      return fail(HostFilesOutcome::kNotRegular, i, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  }

  std::vector<TemporaryFile> written(files.size());
  std::vector<stdfs::path> kept(files.size());  // an old file's second name until the set is in
  const auto abandon = [&]() {
    for (TemporaryFile& t : written) dropTemporary(t);
    for (const stdfs::path& old : kept)
      if (!old.empty()) ::unlink(old.c_str());
  };
  for (size_t i = 0; i < files.size(); ++i) {
    TemporaryFile& t = written[i];
    if (const int err = openTemporary(files[i].target, t)) {
      abandon();
      return fail(HostFilesOutcome::kOpen, i, err);
    }
    if (!writeAll(fs, t.fd, files[i].bytes) || ::fsync(t.fd) != 0) {
      const int err = errno;
      abandon();
      return fail(HostFilesOutcome::kWrite, i, err);
    }
  }
  // Names for the renames, and the old files kept under a second name, before the first rename,
  // so that the renames follow one another with nothing between them: a crash there is the only
  // way to leave a set part old, part new.
  for (size_t i = 0; i < files.size(); ++i) {
    if (const int err = nameTemporary(written[i])) {
      abandon();
      return fail(HostFilesOutcome::kPlace, i, err);
    }
    const stdfs::path old = temporaryName(written[i].directory);
    if (::link(files[i].target.c_str(), old.c_str()) == 0) kept[i] = old;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (::rename(written[i].named.c_str(), files[i].target.c_str()) != 0) {
      const int err = errno;
      // The files already replaced get their old ones back (or go, if there were none).
      for (size_t k = 0; k < i; ++k) {
        if (!kept[k].empty() && ::rename(kept[k].c_str(), files[k].target.c_str()) == 0)
          kept[k].clear();
        else if (kept[k].empty())
          ::unlink(files[k].target.c_str());
        written[k].named.clear();
      }
      abandon();
      return fail(HostFilesOutcome::kPlace, i, err);
    }
    written[i].named.clear();
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!kept[i].empty()) ::unlink(kept[i].c_str());
    kept[i].clear();
    ::close(written[i].fd);
    written[i].fd = -1;
  }
  for (const HostFileBytes& f : files) syncDirectory(directoryOf(f.target));
  return outcome;
}

}  // namespace tavi
