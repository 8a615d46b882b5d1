#pragma once
// The PLOTTER MENU, which chooses between the pen plotter (through the PLOT MENU) and the
// spectrometer's chart recorder, and the PLOT MENU, which shows and edits the plot settings
// (ws.Plotting) and plots the current array. Both live in the text window.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

enum PlotMenuItem : int {
  kPlotMenuExitItem = 3,
  kPlotThisArrayItem = 4,
  kPlotArrayChoiceItem = 5,
  kPlotterTypeItem = 6,
  kPenCountItem = 7,
  kPaperItem = 8,
  kAxisLengthsItem = 9,
  kDrawAxesItem = 10,
  kPenNumbersItem = 11,
  kTickCountsItem = 12,
  kAxisTitlesItem = 13,
  kParametersFlagItem = 14,
};

// The main menu's " Plot Menu": the PLOTTER MENU until its EXIT. It starts on " Plotter".
void plotterMenu(Workspace& ws, Platform& p);

// The PLOT MENU until its EXIT, starting on " PLOT this array". With the draw-axes flag "N"
// the tick, title and parameter items (line 5) are neither shown nor offered.
void plotMenu(Workspace& ws, Platform& p);
void drawPlotMenu(const Workspace& ws, Platform& p);

// The questions of the PLOT MENU's items, each on line 1 and repeated until the answer is in
// range. The lengths and pen numbers keep every non-zero answer as it comes, so the last one,
// in range, stays; a tick count of 0 keeps the count; an empty title keeps the title.
void askAxisLengths(Workspace& ws, Platform& p);
void askPenNumbers(Workspace& ws, Platform& p);
void askTickCounts(Workspace& ws, Platform& p);
void askAxisTitles(Workspace& ws, Platform& p);

}  // namespace tavi
