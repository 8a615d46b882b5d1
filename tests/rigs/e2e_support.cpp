#include "rigs/e2e_support.h"

#include "rigs/processes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace tavi {
namespace {

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::vector<std::vector<std::string>> splitDumps(const std::string& text) {
  std::vector<std::vector<std::string>> dumps;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "--- screen ---") dumps.emplace_back();
    else if (!dumps.empty()) dumps.back().push_back(line);
  }
  return dumps;
}

std::vector<std::string> HeadlessRun::dump(size_t index) const {
  auto d = splitDumps(screen);
  return index < d.size() ? d[index] : std::vector<std::string>{};
}

std::vector<std::string> HeadlessRun::lastDump() const {
  auto d = splitDumps(screen);
  return d.empty() ? std::vector<std::string>{} : d.back();
}

size_t HeadlessRun::dumpCount() const { return splitDumps(screen).size(); }

namespace {

// Runs the program with the arguments, standard output and error to the files, standard input
// empty; the exit status.
int runProgram(std::vector<std::string> args, const std::filesystem::path& out,
               const std::filesystem::path& err) {
  return runProcess(std::move(args), outputTo(out, err));
}

}  // namespace

HeadlessRun runHeadless(const std::string& script, const std::vector<std::string>& options) {
  namespace fs = std::filesystem;
  char dir_template[] = "/tmp/tavi-e2e-XXXXXX";
  const fs::path dir = mkdtemp(dir_template);
  const fs::path keys = dir / "script.keys", out = dir / "screen.txt", err = dir / "stderr.txt";
  std::ofstream(keys) << script;

  std::vector<std::string> args = {TAVI_BINARY, "--headless", "--keys", keys.string(), "--screen",
                                   out.string(), "--clock", "06-15-2026 10:00:00"};
  args.insert(args.end(), options.begin(), options.end());
  HeadlessRun run;
  run.status = runProgram(args, dir / "stdout.txt", err);
  run.screen = readAll(out);
  run.errors = readAll(err);
  fs::remove_all(dir);
  return run;
}

HeadlessRun runTavi(const std::vector<std::string>& options) {
  namespace fs = std::filesystem;
  char dir_template[] = "/tmp/tavi-e2e-XXXXXX";
  const fs::path dir = mkdtemp(dir_template);
  std::vector<std::string> args = {TAVI_BINARY};
  args.insert(args.end(), options.begin(), options.end());
  HeadlessRun run;
  run.status = runProgram(args, dir / "stdout.txt", dir / "stderr.txt");
  run.screen = readAll(dir / "stdout.txt");
  run.errors = readAll(dir / "stderr.txt");
  fs::remove_all(dir);
  return run;
}

std::string HeadlessRun::errorsAfterConsole() const {
  const std::string line = "tavi: simulated console: ";
  if (!errors.starts_with(line)) return errors;
  const size_t end = errors.find('\n');
  return end == std::string::npos ? std::string() : errors.substr(end + 1);
}

std::string startupToMainMenu(const std::string& user) {
  return "wait Display adapter is\n"
         "line\n"
         "wait Hit ENTER\n"
         "line\n"
         "wait Please enter your name\n"
         "line " + user + "\n"
         "wait Current time is\n"
         "line\n"
         "wait CONTINUE ON\n"
         "keys Left Enter\n"
         "wait MAIN MENU\n";
}

TempDirectory::TempDirectory() {
  char name[] = "/tmp/tavi-e2e-XXXXXX";
  path = ::mkdtemp(name);
}

TempDirectory::~TempDirectory() { std::filesystem::remove_all(path); }

std::vector<std::string> TempDirectory::names() const {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(path))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string openFileMenu() { return "keys Right Right Enter\nwait FILE MENU\n"; }

std::string readDataFromFileMenu(const std::string& name, int k) {
  return "keys Enter\n"
         "wait Either no .FLS or no .ASC\n"
         "keys Enter\n"
         "wait to load or RETURN to exit.\n"
         "dump\n"
         "line " +
         name +
         "\n"
         "wait Input the destination array\n"
         "line " +
         std::to_string(k) +
         "\n"
         "wait Hit RETURN to load files\n"
         "keys Enter\n"
         "wait Hit ENTER to continue.\n"
         "dump\n"
         "keys Enter\n"
         "wait FILE MENU\n";
}

std::string saveDataFromFileMenu(const std::string& name, int k) {
  return "keys Enter\n"
         "wait FILE TYPE MENU\n"
         "keys Enter\n"
         "wait to save or RETURN to exit.\n"
         "line " +
         name +
         "\n"
         "wait Input the source array\n"
         "line " +
         std::to_string(k) +
         "\n"
         "wait written to\n"
         "dump\n"
         "keys Enter\n"
         "wait FILE TYPE MENU\n"
         "keys Left Enter\n"
         "wait FILE MENU\n";
}

bool screenShows(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& r) { return r.find(text) != std::string::npos; });
}

std::string confirmExitAndEnd() {
  return "wait Do you really\n"
         "line Y\n"
         "wait Total time\n"
         "line\n";
}

}  // namespace tavi
