#pragma once
// The EPR ANALYSIS MENU: fits, spin counts and signal to noise over the range between the
// display cursors, each in the frame of the data manipulation menu's operations.
//
// Items: 3 EXIT, 4 Fit lines, 5 Fit hyperfine pattern, 6 Spin count, 7 Signal to noise,
// 8 Quantitation, and the series: 9 Power saturation, 10 Modulation series, 11 Kinetics,
// 12 Temperature series.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Runs the menu until " EXIT to MAIN MENU"; the highlight starts on item 4 at every entry and
// stays on the item last chosen.
void analysisMenu(Workspace& ws, Platform& p);

// The operations, each run by the menu inside its frame (the display saved, the text window on
// lines 1 to 6, the pause, the display restored, or redrawn where an array on it changed).
void fitLinesOperation(Workspace& ws, Platform& p);
void fitHyperfineOperation(Workspace& ws, Platform& p);
void spinCountOperation(Workspace& ws, Platform& p);
void quantitationOperation(Workspace& ws, Platform& p);
void signalToNoiseOperation(Workspace& ws, Platform& p);
void powerSaturationOperation(Workspace& ws, Platform& p);
void modulationSeriesOperation(Workspace& ws, Platform& p);
void kineticsOperation(Workspace& ws, Platform& p);
void temperatureSeriesOperation(Workspace& ws, Platform& p);

}  // namespace tavi
