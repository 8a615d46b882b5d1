#pragma once
// The Comedi card of a run (--board comedi or comedi-sim): its wiring, the devices it opened or
// the simulated one, and the card's state the board's operations run on.
#include <memory>
#include <string>
#include <vector>

#include "board/comedi_card.h"
#include "launcher/options.h"
#include "simulator/simulated_daq.h"

namespace tavi {

struct Clock;

struct ComediRun {
  std::unique_ptr<SimulatedDaq> simulated;
  std::vector<std::unique_ptr<DaqDevice>> opened;
  ComediCard card;
};

// Null without a Comedi board option. A wiring or a device that fails gives null and the
// message.
std::unique_ptr<ComediRun> setUpComedi(const LauncherOptions& o, Clock& clock, std::string& error);

// --list-daq: prints the device's subdevices on standard output (the simulated device's with
// --board comedi-sim); a device that cannot be opened is named on standard error. The exit
// status: 0, or 1.
int listDaqDevice(const LauncherOptions& o);

}  // namespace tavi
