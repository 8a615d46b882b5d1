#include "core/subsystems.h"

namespace tavi {

void attachSubsystems(Workspace& ws) {
  ws.StartupSteps.clear();
}

}  // namespace tavi
