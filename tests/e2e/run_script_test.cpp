// ./run, the way a new user starts the program: whatever is saved goes to the data folder in the
// home directory, never into the source tree.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rigs/e2e_support.h"

extern char** environ;

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

// Standard output of a shell command; false when it fails.
bool commandOutput(const std::string& command, std::string& out) {
  out.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  return ::pclose(pipe) == 0;
}

// Runs `args` from `directory` with HOME set to `home`, output to `log`; the exit status.
int runFrom(const stdfs::path& directory, const stdfs::path& home, std::vector<std::string> args,
            const stdfs::path& log) {
  std::vector<std::string> env_text = {"HOME=" + home.string()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("HOME=", 0) != 0) env_text.push_back(*e);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* out = std::fopen(log.c_str(), "w");
    if (!out || ::chdir(directory.c_str()) != 0) ::_exit(127);
    ::dup2(::fileno(out), 1);
    ::dup2(::fileno(out), 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(RunScript, SavedSpectraGoToTheDataFolderInHome) {
  const stdfs::path source = TAVI_SOURCE_DIR;
  // ./run builds and starts build/tavi; from another build tree it would build a second program.
  std::error_code ec;
  if (!stdfs::equivalent(TAVI_BINARY, source / "build" / "tavi", ec))
    GTEST_SKIP() << "./run uses build/tavi; this test runs from the tree it builds";
  std::string before;
  if (!commandOutput("git -C '" + source.string() + "' status --porcelain", before))
    GTEST_SKIP() << "the source tree is not a git checkout";

  char home_template[] = "/tmp/tavi-run-XXXXXX";
  const stdfs::path home = ::mkdtemp(home_template);
  const stdfs::path keys = home / "save.keys", log = home / "run.log";
  std::ofstream(keys) << startupToMainMenu() +
                             // File menu, " Save data", a data file of array 0 named RUNSAVE.
                             "keys Right Right Enter\n"
                             "wait FILE MENU\n"
                             "keys Right Right Enter\n"
                             "wait FILE TYPE MENU\n"
                             "keys Enter\n"
                             "wait to save or RETURN to exit.\n"
                             "line RUNSAVE\n"
                             "wait Input the source array\n"
                             "line 0\n"
                             "wait written to\n"
                             "keys Enter\n"
                             "wait FILE TYPE MENU\n"
                             "keys Left Enter\n"
                             "wait FILE MENU\n"
                             "keys Left Left Left Enter\n"
                             "wait MAIN MENU\n"
                             "keys Down Down Down Left Enter\n" +
                             confirmExitAndEnd();
  struct Case {
    std::vector<std::string> options;
    stdfs::path saved_in;
    bool ended = false;  // the arguments after a --, the end of ./run's own options
  };
  stdfs::create_directory(home / "own");
  const Case cases[] = {
      {{}, home / "tavi-data"},
      // Arguments that map B: themselves keep their folder, whatever the letter's case.
      {{"--drive", "b=" + (home / "own").string()}, home / "own"},
      {{}, home / "tavi-data", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {(source / "run").string()};
    if (c.ended) args.push_back("--");
    args.insert(args.end(), {"--headless", "--keys", keys.string(), "--screen",
                             (home / "screen.txt").string(), "--clock", "06-15-2026 10:00:00"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Started in the checkout, as a new user would, where B: used to be the current directory.
    const int status = runFrom(source, home, args, log);
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(stdfs::is_regular_file(c.saved_in / "RUNSAVE.FLS")) << c.saved_in << output;
    std::string after;
    EXPECT_TRUE(commandOutput("git -C '" + source.string() + "' status --porcelain", after));
    EXPECT_EQ(after, before);
    stdfs::remove_all(home / "tavi-data");
  }
  EXPECT_FALSE(stdfs::exists(home / "tavi-data"));  // not made when B: is mapped elsewhere
  stdfs::remove_all(home);
}

}  // namespace
}  // namespace tavi
