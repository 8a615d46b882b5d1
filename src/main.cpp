// The launcher: builds the platform (a window, or a headless run on a key script) and runs the
// program on it. Options choose the platform only; the system itself has no configuration.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/cpu_affinity.h"
#include "core/startup.h"
#include "core/version.h"
#include "core/workspace.h"
#include "launcher/comedi_setup.h"
#include "launcher/device_pictures.h"
#include "launcher/options.h"
#include "launcher/simulated_console.h"
#include "launcher/web_view.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/headless/key_script.h"
#include "platform/headless/scripted_keys.h"
#include "platform/ports/ports.h"
#include "platform/ports/x86.h"
#include "platform/screen/screen.h"
#include "platform/sdl/window.h"
#include "platform/serial/serial.h"
#include "platform/status/status.h"
#include "simulator/plotter_port.h"
#include "simulator/simulated_hardware.h"
#include "subsystems.h"

namespace tavi {
namespace {

int fail(const std::string& message, int status = kHarnessBadInput) {
  std::cerr << "tavi: " << message << '\n';
  return status;
}

bool readScript(const std::string& file, std::string& text) {
  std::stringstream ss;
  if (file == "-") {
    ss << std::cin.rdbuf();
  } else {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    ss << in.rdbuf();
    if (in.bad()) return false;
  }
  text = ss.str();
  return true;
}

// The acquisition card: the simulator on the run's clock, or an installed card through the x86
// ports. A card that cannot be reached is an error, never a silent fall-back to the simulator.
// A Comedi card leaves the ports empty.
std::unique_ptr<PortBus> makeCardBus(const LauncherOptions& o, Clock& clock, ComediRun* comedi,
                                     std::string& error) {
  if (comedi && comedi->simulated) return std::make_unique<SimulatedDaqBus>(*comedi->simulated);
  if (comedi) return std::make_unique<EmptyBus>();
  if (o.real_board) {
    error = requestX86PortAccess();
    if (!error.empty()) return nullptr;
    return std::make_unique<X86PortBus>();
  }
  return std::make_unique<SimulatedHardware>(clock, simulatorSettings(o));
}

// The drives, and where the scans of every run are kept (the directory is made, and checked,
// when the first scan is kept: a directory that cannot be written costs the kept scans only).
bool setUpFiles(FileSystem& files, const LauncherOptions& o, std::string& error) {
  files.kept_scans_directory = o.keep_scans;
  for (const auto& [letter, dir] : o.drives) {
    if (mapDrive(files, letter, dir) != 0) {
      error = std::string("cannot map drive ") + letter + ": to " + dir;
      return false;
    }
  }
  return true;
}

int runHeadless(const LauncherOptions& o) {
  std::string script_text;
  if (!readScript(o.keys_file, script_text)) return fail("cannot read key script " + o.keys_file);
  std::vector<ScriptCommand> script;
  std::string error;
  if (!parseKeyScript(script_text, script, error)) return fail(error);

  std::ofstream screen_file;
  if (!o.screen_file.empty()) {
    screen_file.open(o.screen_file, std::ios::binary | std::ios::trunc);
    if (!screen_file) return fail("cannot write screen output " + o.screen_file);
  }
  std::ostream& dumps = o.screen_file.empty() ? std::cout : screen_file;

  CivilTime start;
  if (o.clock_start.empty()) {
    RealClock now;
    parseCivilTime(now.dateText() + " " + now.timeText(), start);
  } else {
    parseCivilTime(o.clock_start, start);
  }
  VirtualClock clock(start);
  Screen screen = makeScreen(o.adapter);
  ScriptedKeys keys(std::move(script), clock, screen, dumps);
  FileSystem files;
  if (!setUpFiles(files, o, error)) return fail(error);
  // A headless run always has the emulated plotter; --plotter names the file it writes.
  EmulatedPlotterPort serial(o.plotter);
  error.clear();
  std::unique_ptr<ComediRun> comedi = setUpComedi(o, clock, error);
  if (!comedi && !error.empty()) return fail(error);
  std::unique_ptr<PortBus> bus = makeCardBus(o, clock, comedi.get(), error);
  if (!bus) return fail(error);
  if (!attachDevicePictures(o, serial, *bus, error)) return fail(error);
  // The web view reads the scan's progress from the status record, which a headless run
  // otherwise goes without.
  StatusRecord progress;
  Platform platform{screen, keys, clock, *bus, files, serial, o.web.empty() ? nullptr : &progress};
  LauncherWebView web;
  if (!startLauncherWebView(o, web, error)) return fail(error, 1);
  if (web.view) platform.snapshots = &web.snapshots;

  int status = kHarnessProgramEnded;
  Workspace ws;
  if (comedi) ws.Board.comedi = &comedi->card;
  tellSimulatedConsole(o, ws, platform.status);
  ws.Board.console.series = o.series;
  // On the virtual clock a fast scan cannot miss a point: real-time scheduling would only cost.
  ws.Board.realTimeScans = false;
  attachSubsystems(ws);
  try {
    runTavi(ws, platform);
  } catch (const HarnessEnd& end) {
    if (!end.message.empty()) std::cerr << "tavi: " << end.message << '\n';
    status = end.status;
  }
  finishDevicePictures(o, serial, *bus);
  keys.dumpScreen();
  return status;
}

int runWindow(const LauncherOptions& o) {
  RealClock clock;
  std::string error;
  if (o.fast_scan_cpu >= 0) {
    error = fastScanCpuRefusal(o.fast_scan_cpu);
    if (!error.empty()) return fail(error);
  }
  std::unique_ptr<ComediRun> comedi = setUpComedi(o, clock, error);
  if (!comedi && !error.empty()) return fail(error, 1);
  std::unique_ptr<PortBus> bus = makeCardBus(o, clock, comedi.get(), error);
  if (!bus) return fail(error, 1);
  FileSystem files;
  if (!setUpFiles(files, o, error)) return fail(error);
  std::unique_ptr<SerialPort> serial = makePlotterPort(o.plotter);
  if (!attachDevicePictures(o, *serial, *bus, error)) return fail(error);
  Screen screen = makeScreen(o.adapter);
  // F12 pictures go where the spectra go: the directory of drive B:.
  StatusRecord status;
  auto window = openSdlWindow(screen, files.drive_roots['B' - 'A'], &status);
  if (!window) return 1;
  clock.setPresenter(&sdlPresenter(*window));
  Platform platform{screen, sdlKeys(*window), clock, *bus, files, *serial, &status};
  LauncherWebView web;
  if (!startLauncherWebView(o, web, error)) return fail(error, 1);
  if (web.view) platform.snapshots = &web.snapshots;
  Workspace ws;
  if (comedi) ws.Board.comedi = &comedi->card;
  tellSimulatedConsole(o, ws, &status);
  ws.Board.console.series = o.series;
  if (o.fast_scan_cpu >= 0) ws.Board.fastScanCpu = o.fast_scan_cpu;
  // On the real clock a slow scan's points sleep between their samples and poll only the last
  // stretch before each edge: the loop can then run real-time without taking a core.
  ws.Board.restInPoints = true;
  attachSubsystems(ws);
  try {
    runTavi(ws, platform);
  } catch (const WindowClosed&) {
  }
  finishDevicePictures(o, *serial, *bus);
  clock.setPresenter(nullptr);  // the window goes before the clock
  return 0;
}

}  // namespace
}  // namespace tavi

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tavi::LauncherOptions options;
  std::string error;
  if (!tavi::parseLauncherOptions(args, options, error)) {
    std::cerr << "tavi: " << error << "; see 'tavi --help'\n";
    return tavi::kHarnessBadInput;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? tavi::launcherHelp() : tavi::versionLine("tavi"));
    return 0;
  }
  if (options.list_daq) return tavi::listDaqDevice(options);
  return options.headless ? tavi::runHeadless(options) : tavi::runWindow(options);
}
