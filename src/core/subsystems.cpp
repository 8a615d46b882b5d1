#include "core/subsystems.h"

#include "display/display.h"

namespace tavi {

void attachSubsystems(Workspace& ws) {
  ws.StartupSteps.clear();
  ws.StartupSteps.push_back(setDisplayGeometry);
}

}  // namespace tavi
