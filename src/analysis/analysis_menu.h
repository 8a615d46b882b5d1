#pragma once
// The EPR ANALYSIS MENU: fits, spin counts and signal to noise over the range between the
// display cursors, each in the frame of the data manipulation menu's operations.
//
// Items: 3 EXIT, 4 Fit lines, 5 Fit hyperfine pattern, 6 Spin count, 7 Signal to noise,
// 8 Quantitation, and the series: 9 Power saturation, 10 Modulation series, 11 Kinetics,
// 12 Temperature series; 13 Keep fit results.
#include "analysis/series.h"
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
// The series flow without its array questions: how to measure, then the fit of arrays first to
// last, its report and the files it is kept in.
void seriesOfArrays(Workspace& ws, Platform& p, SeriesKind kind, int first, int last);
// A series run's arrays fitted when its end offers it, in the operations' frame.
void fitAcquiredSeries(Workspace& ws, Platform& p, RunSeries kind, int first, int last);
// The last fit's results into NAME.CSV and a picture NAME.SVG (PNG, PDF) in the WRITE path.
void keepFitOperation(Workspace& ws, Platform& p);

}  // namespace tavi
