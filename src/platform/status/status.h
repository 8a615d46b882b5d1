#pragma once
// The status record: where the program is, the keys that work there and the progress of a long
// operation, filled by the system and shown by the window beside the old screen (the headless
// runs keep it but show it nowhere). Filling it only assigns values: it never draws and never
// waits, so a scan may fill it at every point.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavi {

struct Platform;

// One key of a screen and what it does there, in the field's words.
struct KeyHelp {
  std::string_view key;
  std::string_view what;
};

struct ScanProgress {
  bool running = false;
  bool fast = false;          // a timer-paced scan (else the slow, point-by-point scan)
  int scan = 0, scans = 0;    // scan k of N, from 1
  int array = 0;
  int point = 0, points = 0;  // of the scan under way
  double secondsLeft = -1;    // of the whole run, estimated from the scans so far; -1 unknown
  long latePoints = 0;
  std::string keptScansFile;  // where the run keeps its scans; empty when it keeps none
  // When the run (or its resumption) started, by the program's clock, and at which scan: the
  // time left follows from them.
  int64_t startNs = 0;
  int firstScan = 0;
  bool ended = false;  // the run is over and its end waits for Enter: the figures are final
};

struct PlotProgress {
  bool running = false;
  long sent = 0, total = 0;  // lines of the stream sent to the plotter, or points drawn
  std::string state;         // the plotter's state in a few words
  std::string_view done = "lines sent";  // what `sent` counts
};

struct StatusRecord {
  std::string context;         // the screen: "MAIN MENU", "Display mode", ...
  std::string menu;            // the title of the menu drawn last, for its keys after a prompt
  std::vector<KeyHelp> keys;   // the keys that work there
  // What the question on screen asks and what its answers do (units, what 0, Enter alone or
  // a negative answer means, the points an operation will use), outermost first.
  std::vector<std::string> notes;
  // The simulated spectrometer's console, a setting a line; empty with a card of its own.
  std::vector<std::string> console;
  ScanProgress scan;
  PlotProgress plot;
  std::string message;         // a passing message; the window shows it for a few seconds
  uint64_t version = 0;        // changes with every change, so the window redraws only then
  uint64_t messageVersion = 0; // changes with every new message
};

// The operations the system calls; each does nothing on a platform without a status record.
void showContext(Platform& p, std::string_view context, const std::vector<KeyHelp>& keys);
void showScanProgress(Platform& p, const ScanProgress& progress);
void showPlotProgress(Platform& p, const PlotProgress& progress);
void showMessage(Platform& p, std::string_view message);

// While it lives, the record shows `context` and `keys` (a prompt, a pause); what it showed
// before comes back after.
struct StatusScope {
  StatusScope(Platform& p, std::string_view context, const std::vector<KeyHelp>& keys);
  ~StatusScope();
  StatusScope(const StatusScope&) = delete;
  StatusScope& operator=(const StatusScope&) = delete;

 private:
  Platform& p_;
  std::string context_;
  std::vector<KeyHelp> keys_;
};

// While it lives, the record's notes end with `lines` (empty ones left out); they go when it ends.
struct NotesScope {
  NotesScope(Platform& p, std::vector<std::string> lines);
  ~NotesScope();
  NotesScope(const NotesScope&) = delete;
  NotesScope& operator=(const NotesScope&) = delete;

 private:
  Platform& p_;
  size_t kept_ = 0;  // notes before this scope's
};

}  // namespace tavi
