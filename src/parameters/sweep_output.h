#pragma once
// The field-sweep output as the field calibration drives it: analogue output 1 of card 1, where
// -10 V is the low-field end of the sweep, 0 V its middle and +10 V its high-field end.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

void setFieldSweepOutput(Workspace& ws, Platform& p, float volts);

}  // namespace tavi
