#pragma once
// The panel's notes on the operations' questions: which points an operation will use, in points
// and in gauss, so that a cursor left somewhere is seen before the answer is given.
#include <string>

#include "core/workspace.h"

namespace tavi {

// "Uses the cursor window: points L to R (B1 to B2 G in array a)", the field from the header of
// array a; "(array a has no field axis)" without one.
std::string cursorWindowNote(const Workspace& ws, int array);

// "point k (B G)" or "point k" for an array without a field axis.
std::string pointNote(const Workspace& ws, int array, int point);

}  // namespace tavi
