#pragma once
// " Acquire data": one run of the engine for the mode in force, the fast scan when ScanMode is
// 1, otherwise the slow scan of the spectrometer family, or resumes the run that was paused.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

void acquireData(Workspace& ws, Platform& p);

}  // namespace tavi
