#pragma once
// The slow-scan engine: a spectrum point by point while the spectrometer sweeps, for the three
// families (Varian external scan, IBM/Bruker, Varian internal scan), averaged over NumScans
// scans into CurrentArray, each scan referred to its own first point, with the g-marker and
// field-marker channels in the arrays after it when MarkerMode asks for them. Ctrl-W pauses
// (after at least one completed scan; inside a scan only with a live display), Ctrl-X aborts,
// at once even inside a point that lasts seconds (the point is not kept, and a resumed run
// measures its scan again); " Acquire data" resumes a paused run where it stopped.
#include <cstdint>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Counts for the timer's point clock in Varian external scan: counter 0 on the 1 MHz clock,
// counter 1 counting its output, so that a point lasts count0 * count1 microseconds.
struct PointClockCounts {
  uint16_t count0 = 0;
  uint16_t count1 = 0;
  bool usable = false;  // false: the period is beyond what the two counters can divide
};

// A scan of `points` points in `scanSeconds`: count0 = round(1000000 / points) and count1 =
// scanSeconds when count0 fits 16 bits and scanSeconds is at least 2; otherwise the point
// period scanSeconds * 1000000 / points microseconds shared between the counters, both 2 to
// 65535, with the product nearest the period (within 1 % from 100 microseconds up). The 8253
// gets no clock from mode 3 with a count of 1 and reads a count of 0 as 65536: neither is given.
PointClockCounts externalScanCounts(int points, int scanSeconds);

// Why a run with these settings cannot be made, or nullptr: a Varian internal scan of more than
// 5000 points (its sweep divider would be 1), a Varian external scan whose point period no pair
// of counts reaches.
const char* slowScanRefusal(const Workspace& ws);

// One run on CurrentArray with the settings of the acquisition menu; resumes a paused run
// (AcqState 5) from ResumeScan. The marker arrays are written only for the last array of a
// sequential run (SequenceArray equal to SequentialArrays). A refused run changes nothing.
void slowScanEngine(Workspace& ws, Platform& p);

// Between scans: analogue output 0 to 0 V; output 1 to 0 V for IBM/Bruker, to -10 V (the start
// of the sweep) for Varian external scan.
void restOutputs(Workspace& ws, Platform& p);

}  // namespace tavi
