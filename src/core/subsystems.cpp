#include "core/subsystems.h"

#include "core/main_menu.h"
#include "core/spectrometer_type.h"
#include "display/display.h"
#include "parameters/parameter_menu.h"

namespace tavi {

void attachSubsystems(Workspace& ws) {
  ws.StartupSteps.clear();
  ws.StartupSteps.push_back(setDisplayGeometry);
  ws.MainMenuActions[kSpectrometerTypeItem] = SpectrometerTypeMenu;
  ws.MainMenuActions[kCommentItem] = commentArrays;
}

}  // namespace tavi
