#pragma once
#include "core/main_menu_items.h"
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Draws the main menu and runs the attached action of each chosen item until EXIT.
void MainMenu(Workspace& ws, Platform& p);

// The loop around the main menu: refresh, menu, "Do you really want to exit this program?";
// returns once the operator typed a capital Y.
void runUntilExitConfirmed(Workspace& ws, Platform& p);

}  // namespace tavi
