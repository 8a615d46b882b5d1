#pragma once
// The workspace published into the platform's snapshots, for readers on other threads (the web
// view). Each call does nothing on a platform without snapshots. Called only where a copy costs
// nothing that matters: when a menu is drawn, when the display is redrawn, between scans, and
// during a slow scan's points at most a few times a second; never inside a fast scan's timed
// section.
#include <cstdint>
#include <vector>

#include "core/workspace.h"
#include "platform/platform.h"
#include "platform/snapshots/snapshots.h"

namespace tavi {

// Every array with its header, the acquisition's state and the screen.
void publishWorkspace(Workspace& ws, Platform& p);
// The acquisition's state alone.
void publishAcquisitionState(Workspace& ws, Platform& p);
// Scan `k` (from 0) of the run into `array` is complete; `average` the running average of the
// scans so far, as the array will store it.
void publishScanCompleted(Workspace& ws, Platform& p, int array, int k,
                          std::vector<int16_t> average);
// The slow scan's point `point` (from 0) has been measured at `pointNs` on the program's clock:
// at most four times a second, a copy of the points of the scan so far, each referred to the
// scan's first point as the running sums take it.
void publishScanPoints(Workspace& ws, Platform& p, int array, int point, int64_t pointNs);

HeaderSnapshot headerSnapshot(const ArrayHeader& h);
ArrayHeader arrayHeaderOf(const HeaderSnapshot& h);

}  // namespace tavi
