#include "core/subsystems.h"

#include "core/main_menu.h"
#include "parameters/parameter_menu.h"

namespace tavi {

void attachSubsystems(Workspace& ws) {
  ws.StartupSteps.clear();
  ws.MainMenuActions[kCommentItem] = commentArrays;
}

}  // namespace tavi
