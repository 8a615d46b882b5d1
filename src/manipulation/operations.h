#pragma once
// The operations of the DATA MANIPULATION MENU as the operator meets them: each clears
// the text window, prints its title, asks for its arrays and constants, runs its computation
// (manipulation/arithmetic.h) and reports in its completion line. The
// menu runs each inside its frame (manipulation/manipulation_menu.h): the display saved before,
// the pause and the display restored after.
//
// Every question that names a destination makes it CurrentArray. Run-time failures (overflow)
// are reported and the operation goes on with its next step.
#include <cstdint>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Array arithmetic.
void verticalOffset(Workspace& ws, Platform& p);       // item 4
void scaleByConstant(Workspace& ws, Platform& p);      // item 5
void spectralSubtraction(Workspace& ws, Platform& p);  // item 6
void shiftSpectrum(Workspace& ws, Platform& p);        // item 9
void expandSpectrum(Workspace& ws, Platform& p);       // item 10
void inputFromKeyboard(Workspace& ws, Platform& p);    // item 12
void moveData(Workspace& ws, Platform& p);             // item 13

}  // namespace tavi
