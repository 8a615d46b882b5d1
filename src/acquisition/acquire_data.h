#pragma once
// " Acquire data": a run of the engine for the mode in force (the fast scan when ScanMode is 1,
// otherwise the slow scan of the spectrometer family), or the paused run resumed.
//
// With SequentialArrays = N above 0 one " Acquire data" fills N + 1 arrays from CurrentArray on,
// one after the other, each with a whole run of NumScans scans under the same settings and the
// destination's number of points; the marker arrays follow the last array of the sequence and
// hold the markers of its last scan. A pause or abort stops the sequence there; a resumed run
// goes on in the array and at the scan where it paused. CurrentArray is the first array of the
// sequence again afterwards.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

void acquireData(Workspace& ws, Platform& p);

}  // namespace tavi
