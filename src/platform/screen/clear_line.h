#pragma once
// Blanking one line of the text screen, as every menu, prompt and board wait does before it
// prints there.
#include "platform/platform.h"

namespace tavi {

// Blanks line L and leaves the cursor at its start.
void ClearLine(Platform& p, int line);

}  // namespace tavi
