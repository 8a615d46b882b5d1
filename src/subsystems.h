#pragma once
#include "core/workspace.h"

namespace tavi {

// Every subsystem attaches its start-up steps and its main-menu entries here, in one place; the
// launcher calls it before the program starts. The display's own start-up step attaches the Home
// action and the main-loop refresh.
void attachSubsystems(Workspace& ws);

}  // namespace tavi
