#pragma once
// The DATA MANIPULATION MENU, opened from the main menu's " Data manipulation Menu": twelve
// operations on the arrays between the display cursors (manipulation/operations.h).
//
// Items: 3 EXIT, 4 Vertical offset, 5 Scale by constant, 6 Spectral subtraction, 7 Baseline
// adjust, 8 Integrate, 9 Shift, 10 Expand, 11 Smooth, 12 Input from keyboard, 13 Move data,
// 14 Double integral, 15 Peak heights.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Runs the menu until " EXIT to MAIN MENU"; the highlight starts on item 4 at every entry and
// stays on the item last chosen.
void manipulationMenu(Workspace& ws, Platform& p);

// The frame of every operation: the display saved and the text window set to lines 1 to 6, the
// operation, the pause, then the current array marked for a redraw when it is shown and the
// display restored.
void runOperation(Workspace& ws, Platform& p, Attachment operation);

}  // namespace tavi
