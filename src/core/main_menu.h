#pragma once
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Main-menu item numbers, by what each opens.
enum MainMenuItem : int {
  kCollectDataItem = 3,
  kPlotItem = 4,
  kFileItem = 5,
  kManipulationItem = 6,
  kListItem = 7,
  kCommentItem = 8,
  kSpectrometerTypeItem = 9,
  kExitToDosItem = 10,
};

// Draws the main menu and runs the attached action of each chosen item until EXIT.
void MainMenu(Workspace& ws, Platform& p);

// The loop around the main menu: refresh, menu, "Do you really want to exit this program?";
// returns once the operator typed a capital Y.
void runUntilExitConfirmed(Workspace& ws, Platform& p);

}  // namespace tavi
