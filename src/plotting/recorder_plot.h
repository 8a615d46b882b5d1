#pragma once
// " Spectrometer plotter": a stored array drawn on the spectrometer's own chart recorder through
// card 1 of the acquisition board. Analogue output 0 carries the pen, sample / 204.8 volts (so
// the output code is 2048 + sample). For the IBM/Bruker family analogue output 1 carries the X
// as a ramp from 0 V at the first point to 10 V at the last, set point by point, with a busy
// wait after each point for the pen to settle; for the Varian families only the pen is driven,
// one point a period of the spectrometer's point clock (input bit 3) from the start of its next
// scan. Ctrl-X (or Ctrl-W) while the plot waits to start ends it with
// "ABORTING PLOT - CTRL-X hit during plot"; Ctrl-X during the points ends them with
// "Key hit during plot". Afterwards an IBM/Bruker recorder has both outputs at 0 V and the
// scan-control line high; a Varian one keeps the pen at the last point.
#include <cstdint>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// One unit of the pen-settling delay. Every point waits 200 units; a point not below the one
// before it first waits (rise in sample codes + 1) units more, so the pen can climb.
inline constexpr int64_t kPenDelayUnitNs = 10'000;
inline constexpr int kPenSettlingUnits = 200;

// Asks for the array (it becomes CurrentArray) and plots it for SpectrometerFamily.
void recorderPlot(Workspace& ws, Platform& p);

}  // namespace tavi
