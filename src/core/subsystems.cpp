#include "core/subsystems.h"

#include "core/main_menu.h"
#include "core/spectrometer_type.h"

namespace tavi {

void attachSubsystems(Workspace& ws) {
  ws.StartupSteps.clear();
  ws.MainMenuActions[kSpectrometerTypeItem] = SpectrometerTypeMenu;
}

}  // namespace tavi
