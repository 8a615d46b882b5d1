#include "rigs/small_disk.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tavi {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Inside the namespace: mount, fill, run, and copy out what the disk holds before the mount
// goes with the namespace. The "mounted" mark tells a command's failure from a missing mount.
constexpr const char* kScript =
    "dir=$1; size=$2; shift 2\n"
    "mount -t tmpfs -o size=\"$size\" tavi-small-disk \"$dir/disk\" || exit 99\n"
    "cp -a \"$dir/before/.\" \"$dir/disk/\" || exit 99\n"
    ": > \"$dir/mounted\"\n"
    "\"$@\" >/dev/null 2>\"$dir/stderr\" </dev/null\n"
    "status=$?\n"
    "cp -a \"$dir/disk/.\" \"$dir/after/\"\n"
    "exit $status\n";

}  // namespace

SmallDiskRun runOnSmallDisk(const std::string& size,
                            const std::map<std::string, std::string>& files,
                            std::vector<std::string> command) {
  char dir_template[] = "/tmp/tavi-disk-XXXXXX";
  const fs::path dir = ::mkdtemp(dir_template);
  for (const char* sub : {"before", "disk", "after"}) fs::create_directory(dir / sub);
  for (const auto& [name, bytes] : files)
    std::ofstream(dir / "before" / name, std::ios::binary) << bytes;
  const std::string disk = (dir / "disk").string();
  for (std::string& a : command)
    for (size_t at; (at = a.find("{disk}")) != std::string::npos;) a.replace(at, 6, disk);

  std::vector<std::string> args = {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                                   kScript,   "sh",      dir.string(),    size};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  SmallDiskRun run;
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.mounted = fs::exists(dir / "mounted");
  run.errors = readAll(dir / "stderr");
  for (size_t at; (at = run.errors.find(disk)) != std::string::npos;)
    run.errors.replace(at, disk.size(), "{disk}");
  for (const auto& e : fs::directory_iterator(dir / "after"))
    run.files[e.path().filename().string()] = readAll(e.path());
  fs::remove_all(dir);
  return run;
}

}  // namespace tavi
