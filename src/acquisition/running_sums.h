#pragma once
// What both scan engines share: the running sums of a run, fresh or resumed, and the average
// they store in the destination array.
#include <cstdint>
#include <vector>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// The acquisition states of AcqState.
inline constexpr int16_t kAcqRunning = 0;  // running, or idle
inline constexpr int16_t kAcqAborted = 4;
inline constexpr int16_t kAcqPaused = 5;

// Prepares RunningSums[0..n] of CurrentArray (n its lastPoint) for a run. Resuming a paused run,
// each sum is the stored average times ResumeScan, as if those scans were in the sums; otherwise
// the sums are 0, ResumeScan is 0 and the run has no kept-scans file yet. AcqState is 0
// afterwards.
void prepareRunningSums(Workspace& ws);

// A sum of `scans` scans as the stored sample: the single-precision quotient, clamped to
// -32767..32767, rounded to the nearest integer with halves to even.
int16_t averageOfSum(float sum, int scans);

// The average of the first `points` sums over `scans` scans, as the run would store it; a fast
// run's sums lack the board's totals until the run stores them, so they are added here.
std::vector<int16_t> runningAverage(const Workspace& ws, int points, int scans, bool fast);

// The arrays after the destination that MarkerMode fills: 1 for the g-marker alone (8), 2 when
// the field marker is recorded (16, 24), else 0.
int markerArrayCount(int16_t markerMode);
inline bool recordsGMarker(int16_t markerMode) { return markerMode == 8 || markerMode == 24; }
inline bool recordsFieldMarker(int16_t markerMode) { return markerMode == 16 || markerMode == 24; }

// In a sequential run (SequentialArrays above 0), line 5, which neither engine otherwise
// writes, names the array being measured and its place in the sequence.
void showSequenceArray(Workspace& ws, Platform& p);

// A run that cannot be made: the reason on line 1, then a pause for Enter. Nothing else changes.
void refuseRun(Workspace& ws, Platform& p, const char* reason);

}  // namespace tavi
