#pragma once
// Entering the graphics mode fixed at start-up, with its palette and text colour: the start-up
// sequence does it once, the display whenever it has been in text mode.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Switches to ScreenMode and loads the chosen palette.
void enterDisplayMode(Workspace& ws, Platform& p);

}  // namespace tavi
