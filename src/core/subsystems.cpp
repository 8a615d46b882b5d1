#include "core/subsystems.h"

#include "core/main_menu.h"
#include "core/spectrometer_type.h"
#include "display/display.h"

namespace tavi {

void attachSubsystems(Workspace& ws) {
  ws.StartupSteps.clear();
  ws.StartupSteps.push_back(setDisplayGeometry);
  ws.MainMenuActions[kSpectrometerTypeItem] = SpectrometerTypeMenu;
}

}  // namespace tavi
