#pragma once
// The fast-scan engine: whole scans taken by the board's timer-paced fast scan (at least 100
// microseconds a point, the sweep a ramp on analogue output 1), summed on the board and averaged
// into CurrentArray when the run ends or pauses. A scan covers min(points, 1023) points; the
// points beyond keep their samples. Before each scan: the wait between scans, then the trigger
// pulse and the wait for the trigger line as the menu set them; Ctrl-W or Ctrl-X in those waits
// pauses or aborts the run, and a key read after a scan pauses (Ctrl-W), aborts (Ctrl-X) or
// holds the run until Enter (any other key).
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// One run on CurrentArray with the settings of the acquisition menu; resumes a paused run
// (AcqState 5) from ResumeScan.
void fastScanEngine(Workspace& ws, Platform& p);

}  // namespace tavi
