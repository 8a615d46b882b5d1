#pragma once
#include "platform/screen/screen.h"

namespace tavi {

// The ten title lines, centred on screen lines 12 to 17 and 19 to 22; the cursor is left at
// line 24 for the pause.
void showTitleScreen(Screen& s);

}  // namespace tavi
