#include "launcher/comedi_setup.h"

#include <iostream>

#include "board/daq_wiring.h"
#include "launcher/daq_listing.h"
#include "launcher/simulated_console.h"
#include "platform/clock/clock.h"

namespace tavi {

std::unique_ptr<ComediRun> setUpComedi(const LauncherOptions& o, Clock& clock, std::string& error) {
  if (!o.comedi && !o.comedi_sim) return nullptr;
  DaqWiring wiring;
  const bool wired = o.daq_file.empty() ? parseDaqWiring(simulatedDaqWiringText(), wiring, error)
                                        : readDaqWiring(o.daq_file, wiring, error);
  if (!wired) return nullptr;
  auto run = std::make_unique<ComediRun>();
  if (o.comedi_sim) {
    run->simulated = std::make_unique<SimulatedDaq>(clock, simulatorSettings(o));
  }
  // The simulated device stands where the card is, whatever its file is called.
  const DaqOpener open = [&](const std::string& path, std::string& reason) -> DaqDevice* {
    if (run->simulated) return run->simulated.get();
    std::unique_ptr<DaqDevice> device = openComediDevice(path, reason);
    if (!device) return nullptr;
    run->opened.push_back(std::move(device));
    return run->opened.back().get();
  };
  if (!connectComediCard(run->card, wiring, open, error)) return nullptr;
  return run;
}

int listDaqDevice(const LauncherOptions& o) {
  if (o.comedi_sim) {
    RealClock clock;
    SimulatedDaq device(clock);
    listDaq(device, o.list_daq_device, std::cout);
    return 0;
  }
  std::string error;
  std::unique_ptr<DaqDevice> device = openComediDevice(o.list_daq_device, error);
  if (!device) {
    std::cerr << "tavi: cannot open " << error << '\n';
    return 1;
  }
  listDaq(*device, o.list_daq_device, std::cout);
  return 0;
}

}  // namespace tavi
