#pragma once
// The way out of a command's questions: Esc on an empty answer of any question the command asks
// (platform/input/line_input.h) ends the command, and the operator is back where it was chosen
// with the workspace as it was when it started.
#include <functional>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Runs `command`. Left by Esc, it takes back what a command may have changed before its last
// question (the arrays and their headers, the arrays on display, the current array, the
// cursors and views, the comment parts, the paths, the plot settings), gives back a screen the
// command borrowed, and says so in the panel. True when the command ran to its end.
bool RunWithWayOut(Workspace& ws, Platform& p, const std::function<void()>& command);

}  // namespace tavi
