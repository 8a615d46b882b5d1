#pragma once
// The simulated spectrometer's console as the launcher sets it up and tells it: the settings of
// --sim-console over the documented defaults, said once on standard error, shown in the panel,
// and known to the acquisition.
#include <string>

#include "core/workspace.h"
#include "launcher/options.h"
#include "platform/status/status.h"
#include "simulator/epr_spectrometer.h"

namespace tavi {

// The simulator's settings for the run: the seed and the console (the options were checked).
SpectrometerSettings simulatorSettings(const LauncherOptions& o);

// With the simulated card (sim or comedi-sim): "tavi: simulated console: ..." on standard
// error, the console in the workspace's board record and, when there is one, in the panel.
void tellSimulatedConsole(const LauncherOptions& o, Workspace& ws, StatusRecord* status);

}  // namespace tavi
