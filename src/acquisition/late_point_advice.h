#pragma once
// What a fast run that kept late points tells the operator: one line of advice on the screen
// while the run's end waits for Enter, and once on stderr the run's figures and what would help.
#include "board/board.h"
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Edges of the point clock the last fast scan of `count` points did not see, from the gaps
// between the edges it saw: a gap of g programmed periods hides round(g) - 1 of them.
int missedPointEdges(const BoardState& b, int count);

// The advice on line 6, right of the fast-scan menu's last item (" Sense line n"), where the
// menu has no item and a paused run's count of scans left, stale once the run has ended, is
// the only text; the menu drawn after the run's end clears it.
void showLatePointAdvice(Platform& p);

// The run's late tries, missed edges and kept late scans, and what would help, with what this
// run had of each, on stderr.
void reportLatePoints(const Workspace& ws);

// The same for a slow run that met late points: its scan mode and point period (`periodNs`, as
// measured; 0 unknown), the late tries measured again, the scans kept with late points and the
// late points its average holds, and what would help, with what this run had of it.
void reportSlowLatePoints(const Workspace& ws, int64_t periodNs);

}  // namespace tavi
