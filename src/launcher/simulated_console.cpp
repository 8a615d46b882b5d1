#include "launcher/simulated_console.h"

#include <algorithm>
#include <iostream>

#include "simulator/console.h"
#include "simulator/epr_sample.h"

namespace tavi {

SpectrometerSettings simulatorSettings(const LauncherOptions& o) {
  SpectrometerSettings settings;
  settings.seed = o.seed;
  std::string error;
  sampleFrom(o.sim_sample, settings.sample, error);  // the options took only a sample they read
  if (!o.sim_console.empty()) setConsole(o.sim_console, settings, error);
  return settings;
}

void tellSimulatedConsole(const LauncherOptions& o, Workspace& ws, StatusRecord* status) {
  if (o.real_board || o.comedi) return;
  const SpectrometerSettings s = simulatorSettings(o);
  std::cerr << "tavi: simulated console: " << consoleText(s) << '\n';
  SpectrometerConsole& c = ws.Board.console;
  c.known = true;
  c.fieldCenter = static_cast<float>(s.center_field_g);
  c.fieldSweep = static_cast<float>(s.sweep_width_g);
  c.frequency = static_cast<float>(s.frequency_ghz);
  c.power = static_cast<float>(s.power_mw);
  c.recGain = static_cast<float>(s.receiver_gain);
  c.modAmp = static_cast<float>(s.modulation_g);
  c.timeConstant = static_cast<float>(s.time_constant_s);
  c.temperature = static_cast<float>(s.temperature_k);
  if (!status) return;
  status->console.clear();
  const std::string text = consoleText(s);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(", ", at), text.size());
    status->console.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ++status->version;
}

}  // namespace tavi
