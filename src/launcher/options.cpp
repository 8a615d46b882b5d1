#include "launcher/options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <initializer_list>

#include "platform/clock/clock.h"
#include "simulator/console.h"
#include "acquisition/series_run.h"
#include "simulator/epr_sample.h"
#include "web/access.h"

namespace tavi {
namespace {

// Whether the file name ends in one of the extensions, in any case.
bool hasExtension(const std::string& name, std::initializer_list<const char*> extensions) {
  for (const char* e : extensions) {
    const std::string ext = e;
    if (name.size() <= ext.size()) continue;
    bool same = true;
    for (size_t k = 0; k < ext.size(); ++k)
      same = same &&
             std::tolower(static_cast<unsigned char>(name[name.size() - ext.size() + k])) == ext[k];
    if (same) return true;
  }
  return false;
}

// Every option with what it does, one line each, in the order --help lists them.
struct OptionHelp {
  const char* option;
  const char* meaning;
};
constexpr OptionHelp kOptionHelp[] = {
    {"--headless", "no window: key script, virtual clock, simulated card"},
    {"--keys FILE|-", "the key script of a headless run; - standard input"},
    {"--screen FILE", "where a headless run's screen dumps go (stdout)"},
    {"--drive X=DIR", "map drive letter X to a host directory (repeatable)"},
    {"--adapter A", "graphics adapter: vga (default), ega, ega64, cga, none"},
    {"--clock \"MM-DD-YYYY HH:MM:SS\"", "start of a headless run's virtual clock (now)"},
    {"--plotter FILE|DEVICE", "the plotter line: a /dev/... serial device, or a file"},
    {"--plot-picture FILE", "each plot also as a page picture: .svg, .png, .pdf"},
    {"--recorder FILE.png", "the simulated chart recorder's paper, as a picture"},
    {"--keep-scans DIR", "every completed scan of a run kept in a file in DIR"},
    {"--seed N", "seed of the simulated noise (1)"},
    {"--sim-sample S[,K=V]", "simulated sample: nitroxide-dpph, nitroxide, dpph..."},
    {"--sim-console K=V,...", "simulated console: center, sweep, frequency, power..."},
    {"--power-series P,P,...", "a power series: the mW asked for before each array"},
    {"--modulation-series G,G,...", "a modulation series: the G asked for before each array"},
    {"--temperature-series K,K,...", "a temperature series: the K asked for before each array"},
    {"--kinetics-interval S", "kinetics: a sequential run's arrays S seconds apart"},
    {"--board B", "the card: sim (default), ports, comedi or comedi-sim"},
    {"--daq FILE", "a Comedi card's wiring: its signals' channels"},
    {"--list-daq [DEVICE]", "a Comedi device's subdevices, channels and ranges"},
    {"--fast-scan-cpu N", "the window's fast scans on CPU N (a core of its own)"},
    {"--web [ADDR:]PORT", "a read-only web view on PORT (0: any free port)"},
    {"--web-token TOKEN", "what every request of the web view must carry"},
    {"--help", "show this help and exit"},
    {"--version", "show the version and exit"},
    {"--", "the end of the options"},
};

}  // namespace

std::string launcherHelp() {
  std::string text =
      "usage: tavi [OPTION]...\n"
      "       tavi --headless --keys FILE|- [--screen FILE] [OPTION]...\n"
      "The cw-EPR workstation: in a window, or headless on a key script; on the\n"
      "simulated spectrometer unless told otherwise.\n"
      "\n"
      "options:\n";
  constexpr size_t kColumn = 25;  // where the meanings start
  for (const OptionHelp& h : kOptionHelp) {
    std::string line = std::string("  ") + h.option;
    // An option too long for the column has its meaning on the next line.
    if (line.size() >= kColumn) line += "\n" + std::string(kColumn, ' ');
    else line.resize(kColumn, ' ');
    text += line + h.meaning + "\n";
  }
  return text;
}

bool parseLauncherOptions(const std::vector<std::string>& args, LauncherOptions& out, std::string& error) {
  LauncherOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--") {
      // The end of the options, as with any command: what follows is not one, and the program
      // takes nothing else. An option's value ("--screen --") is taken before this test.
      if (i + 1 < args.size()) {
        error = "unexpected argument " + args[i + 1] + " after --; the program takes only options";
        return false;
      }
      break;
    }
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "--version") {
      (a == "--help" ? o.help : o.version) = true;
    } else if (a == "--keys") {
      if (!value(o.keys_file)) return false;
    } else if (a == "--screen") {
      if (!value(o.screen_file)) return false;
    } else if (a == "--drive") {
      if (!value(v)) return false;
      if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
        error = "--drive wants X=DIR, not " + v;
        return false;
      }
      o.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])))] = v.substr(2);
    } else if (a == "--adapter") {
      if (!value(v)) return false;
      if (v == "vga") o.adapter = Adapter::kVga;
      else if (v == "ega") o.adapter = Adapter::kEga;
      else if (v == "ega64") o.adapter = Adapter::kEga64;
      else if (v == "cga") o.adapter = Adapter::kCga;
      else if (v == "none") o.adapter = Adapter::kNone;
      else {
        error = "unknown adapter " + v;
        return false;
      }
    } else if (a == "--clock") {
      if (!value(o.clock_start)) return false;
      CivilTime t;
      if (!parseCivilTime(o.clock_start, t)) {
        error = "--clock wants \"MM-DD-YYYY HH:MM:SS\", not " + o.clock_start;
        return false;
      }
    } else if (a == "--plotter") {
      if (!value(o.plotter)) return false;
    } else if (a == "--plot-picture") {
      if (!value(o.plot_picture)) return false;
      if (!hasExtension(o.plot_picture, {".svg", ".png", ".pdf"})) {
        error = "--plot-picture wants a .svg, .png or .pdf file, not " + o.plot_picture;
        return false;
      }
    } else if (a == "--recorder") {
      if (!value(o.recorder)) return false;
      if (!hasExtension(o.recorder, {".png"})) {
        error = "--recorder wants a .png file, not " + o.recorder;
        return false;
      }
    } else if (a == "--keep-scans") {
      if (!value(o.keep_scans)) return false;
      if (o.keep_scans.empty()) {
        error = "--keep-scans wants a directory";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.seed);
      if (ec != std::errc() || end != v.data() + v.size()) {
        error = "--seed wants a whole number, not " + v;
        return false;
      }
    } else if (a == "--sim-sample") {
      std::vector<EprSpecies> species;
      if (!value(o.sim_sample)) return false;
      if (!sampleFrom(o.sim_sample, species, error)) {
        error = "--sim-sample " + error;
        return false;
      }
    } else if (a == "--sim-console") {
      if (!value(o.sim_console)) return false;
      SpectrometerSettings checked;
      if (!setConsole(o.sim_console, checked, error)) {
        error = "--sim-console: " + error;
        return false;
      }
    } else if (a == "--power-series" || a == "--modulation-series" || a == "--temperature-series") {
      if (!value(v)) return false;
      if (o.series.kind != RunSeries::none) {
        error = a + ": one series a run";
        return false;
      }
      // As many as the largest workspace has arrays; the sequential run decides how many.
      std::optional<std::vector<float>> values;
      if (a == "--power-series") {
        values = readPowerList(v, 1000, error);
        o.series.kind = RunSeries::power;
      } else if (a == "--modulation-series") {
        values = readSeriesList(v, 1000, 100, "modulation amplitude", "G", error);
        o.series.kind = RunSeries::modulation;
      } else {
        values = readSeriesList(v, 1000, 1000, "temperature", "K", error);
        o.series.kind = RunSeries::temperature;
      }
      if (!values) {
        error = a + ": " + error;
        return false;
      }
      o.series.values = std::move(*values);
    } else if (a == "--kinetics-interval") {
      if (!value(v)) return false;
      if (o.series.kind != RunSeries::none) {
        error = a + ": one series a run";
        return false;
      }
      double seconds = 0;
      const auto [rest, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
      if (v.empty() || ec != std::errc() || rest != v.data() + v.size() || !std::isfinite(seconds) ||
          seconds < 1 || seconds > 86400) {
        error = "--kinetics-interval wants seconds from 1 to 86400, not " + v;
        return false;
      }
      o.series.kind = RunSeries::kinetics;
      o.series.intervalSeconds = seconds;
    } else if (a == "--board") {
      if (!value(v)) return false;
      o.real_board = v == "ports";
      o.comedi = v == "comedi";
      o.comedi_sim = v == "comedi-sim";
      if (v != "sim" && !o.real_board && !o.comedi && !o.comedi_sim) {
        error = "--board wants sim, ports, comedi or comedi-sim, not " + v;
        return false;
      }
    } else if (a == "--daq") {
      if (!value(o.daq_file)) return false;
    } else if (a == "--list-daq") {
      o.list_daq = true;
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.list_daq_device = args[++i];
    } else if (a == "--fast-scan-cpu") {
      if (!value(v)) return false;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.fast_scan_cpu);
      if (ec != std::errc() || end != v.data() + v.size() || o.fast_scan_cpu < 0) {
        error = "--fast-scan-cpu wants a CPU number (0, 1, ...), not " + v;
        return false;
      }
    } else if (a == "--web") {
      web::ListenAddress address;
      if (!value(o.web) || !web::parseListenAddress(o.web, address, error)) return false;
    } else if (a == "--web-token") {
      if (!value(o.web_token) || !web::acceptableToken(o.web_token, error)) return false;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Asked for help or the version, nothing is run: the other options need not fit together.
  if (o.help || o.version) {
    out = o;
    return true;
  }
  if (o.headless && o.keys_file.empty()) {
    error = "--headless needs --keys FILE";
    return false;
  }
  if (!o.web_token.empty() && o.web.empty()) {
    error = "--web-token belongs to --web";
    return false;
  }
  if (o.headless && o.real_board) {
    error = "--board ports belongs to the window; headless runs use the simulated card";
    return false;
  }
  if (o.headless && o.comedi) {
    error = "--board comedi belongs to the window; headless runs use --board comedi-sim";
    return false;
  }
  if (!o.sim_console.empty() && (o.real_board || o.comedi)) {
    error = "--sim-console sets the simulated spectrometer; a real card's console is its own";
    return false;
  }
  if (o.comedi && o.daq_file.empty()) {
    error = "--board comedi needs --daq FILE, the card's wiring";
    return false;
  }
  if (!o.daq_file.empty() && !o.comedi && !o.comedi_sim) {
    error = "--daq wires a Comedi card: it goes with --board comedi or comedi-sim";
    return false;
  }
  if (o.list_daq) {  // a listing runs nothing else
    out = o;
    return true;
  }
  if (o.headless && o.fast_scan_cpu >= 0) {
    // On the virtual clock no point is ever late: a CPU for the scans would change nothing.
    error = "--fast-scan-cpu belongs to the window; headless runs are on the virtual clock";
    return false;
  }
  if (!o.headless && (!o.keys_file.empty() || !o.screen_file.empty())) {
    error = "--keys and --screen belong to --headless runs";
    return false;
  }
  out = o;
  return true;
}

}  // namespace tavi
