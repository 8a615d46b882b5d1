#pragma once
// Runs the program itself, headless, on a key script, the way an operator would use it.
#include <filesystem>
#include <string>
#include <vector>

namespace tavi {

struct HeadlessRun {
  int status = -1;          // exit status of the program
  std::string screen;       // everything written to the screen output (dumps)
  std::string errors;       // standard error
  // Standard error without the simulated console's start-up line.
  std::string errorsAfterConsole() const;
  // The last dump's rows.
  std::vector<std::string> lastDump() const;
  // The dump numbered from 0.
  std::vector<std::string> dump(size_t index) const;
  size_t dumpCount() const;
};

// A fresh host directory for one test, removed with everything in it at the end: a drive for a
// run (`--drive B=...`), or where a run writes its pictures and kept scans.
struct TempDirectory {
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  // The options that make it drive B: of a run.
  std::vector<std::string> option() const { return {"--drive", "B=" + path.string()}; }
  // The names in it, sorted.
  std::vector<std::string> names() const;
  std::filesystem::path path;
};

// The screens of a screen output, each as its rows.
std::vector<std::vector<std::string>> splitDumps(const std::string& text);

// Writes the script to a temporary file and runs `tavi --headless --keys FILE --screen OUT` with
// a fixed clock and the extra options.
HeadlessRun runHeadless(const std::string& script, const std::vector<std::string>& options = {});
// Runs `tavi` with the options as they stand (no key script): `screen` gets standard output.
HeadlessRun runTavi(const std::vector<std::string>& options);

// The key lines that take the start-up from the title screen to the main menu with defaults.
std::string startupToMainMenu(const std::string& user = "Tester");

// The key lines from the main menu into the FILE MENU.
std::string openFileMenu();

// From the FILE MENU with the highlight on " Read data": load NAME into array k; the drive holds no
// ASCII file, which the listing reports with a pause. Dumps the name question and the loaded file's
// summary; ends back in the FILE MENU.
std::string readDataFromFileMenu(const std::string& name, int k);

// From the FILE MENU with the highlight on " Save data": array k as the data file NAME.
// Dumps the written message; ends back in the FILE MENU.
std::string saveDataFromFileMenu(const std::string& name, int k);

// Whether any of the rows holds the text.
bool screenShows(const std::vector<std::string>& rows, const std::string& text);

// The key lines that answer the exit question with a capital Y and end the session report.
std::string confirmExitAndEnd();

}  // namespace tavi
