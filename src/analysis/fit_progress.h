#pragma once
// A fit run where the operator keeps the keyboard: the fit works on a thread of its own while
// this one polls the keys, so Ctrl-X stops it within a fraction of a second and a confirmed
// close of the window ends the program at once; meanwhile the side panel and the web view show
// "Fitting: iteration k, residual r".
#include <functional>

#include "analysis/fit.h"
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Runs fit(control) to its end or its stop. Whatever leaves the key poll (a closed window, the
// end of a script) stops the fit and waits for its thread before going on.
void runWatchedFit(Workspace& ws, Platform& p, FitControl& control,
                   const std::function<void(FitControl&)>& fit);

}  // namespace tavi
