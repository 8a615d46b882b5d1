#include "core/subsystems.h"

#include "core/main_menu.h"
#include "core/spectrometer_type.h"
#include "files/file_menu.h"
#include "files/list_menu.h"

namespace tavi {

void attachSubsystems(Workspace& ws) {
  ws.StartupSteps.clear();
  ws.MainMenuActions[kSpectrometerTypeItem] = SpectrometerTypeMenu;
  ws.MainMenuActions[kFileItem] = fileMenu;
  ws.MainMenuActions[kListItem] = listMenu;
}

}  // namespace tavi
