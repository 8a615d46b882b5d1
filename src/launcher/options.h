#pragma once
// Options of the launcher. They choose the platform (window or headless run, card, plotter line,
// drive mapping); the system itself has no configuration.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/console_settings.h"
#include "platform/screen/screen.h"

namespace tavi {

struct LauncherOptions {
  bool headless = false;
  std::string keys_file;       // --keys FILE, "-" for standard input (headless)
  std::string screen_file;     // --screen FILE (default standard output)
  std::map<char, std::string> drives;  // --drive X=DIR
  Adapter adapter = Adapter::kVga;
  std::string clock_start;     // --clock "MM-DD-YYYY HH:MM:SS"
  std::string plotter;         // --plotter FILE or device
  std::string plot_picture;    // --plot-picture FILE: .svg, .png or .pdf, a page for each plot
  std::string recorder;        // --recorder FILE: .png, the chart recorder's paper
  std::string keep_scans;      // --keep-scans DIR: every completed scan of a run kept there
  uint64_t seed = 1;           // --seed N
  std::string sim_sample = "nitroxide-dpph";  // --sim-sample NAME: what the simulated cavity holds
  std::string sim_console;     // --sim-console KEY=VALUE,...: the simulated console's settings
  // --power-series P,P,..., --modulation-series G,G,..., --temperature-series K,K,...: the
  // settings asked for before each array; --kinetics-interval S: arrays S seconds apart.
  SeriesPlan series;
  bool real_board = false;     // --board ports
  int fast_scan_cpu = -1;      // --fast-scan-cpu N: the CPU of a fast scan's timed section (-1 any)
  bool help = false;           // --help: the options, and nothing run
  bool version = false;        // --version: the version, and nothing run
  bool comedi = false;         // --board comedi: a Comedi card, wired by --daq (window)
  bool comedi_sim = false;     // --board comedi-sim: the simulated Comedi device
  std::string daq_file;        // --daq FILE: the Comedi wiring
  bool list_daq = false;       // --list-daq [DEVICE]: print a Comedi device's subdevices
  std::string list_daq_device = "/dev/comedi0";
  std::string web;             // --web [ADDR:]PORT: the read-only web view
  std::string web_token;       // --web-token TOKEN: what its requests must carry
};

// Parses argv (without the program name). False with a message on a bad option.
bool parseLauncherOptions(const std::vector<std::string>& args, LauncherOptions& out, std::string& error);

// The usage line, then every option with what it does: what --help prints.
std::string launcherHelp();

}  // namespace tavi
