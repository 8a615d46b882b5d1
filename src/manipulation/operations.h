#pragma once
// The twelve operations of the DATA MANIPULATION MENU as the operator meets them: each clears
// the text window, prints its title, asks for its arrays and constants, runs its computation
// (manipulation/arithmetic.h, manipulation/analysis.h) and reports in its completion line. The
// menu runs each inside its frame (manipulation/manipulation_menu.h): the display saved before,
// the pause and the display restored after.
//
// Every question that names a destination makes it CurrentArray. Run-time failures (overflow)
// are reported and the operation goes on with its next step.
#include <cstdint>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Array arithmetic.
void verticalOffset(Workspace& ws, Platform& p);       // item 4
void scaleByConstant(Workspace& ws, Platform& p);      // item 5
void spectralSubtraction(Workspace& ws, Platform& p);  // item 6
void shiftSpectrum(Workspace& ws, Platform& p);        // item 9
void expandSpectrum(Workspace& ws, Platform& p);       // item 10
void inputFromKeyboard(Workspace& ws, Platform& p);    // item 12
void moveData(Workspace& ws, Platform& p);             // item 13

// Baseline, integrals, peaks and smoothing.
void baselineAdjust(Workspace& ws, Platform& p);  // item 7
void integrate(Workspace& ws, Platform& p);       // item 8
void smooth(Workspace& ws, Platform& p);          // item 11
void doubleIntegral(Workspace& ws, Platform& p);  // item 14
void peakHeights(Workspace& ws, Platform& p);     // item 15

// The end-point count of a baseline: asked until it lies from 1 to the bound (R - L) / 2 - 1.
// When the cursors are too close for any count, says so and gives 0.
int16_t askEndPoints(Workspace& ws, Platform& p);

// The baseline correction of array d with n end points, pass after pass, each pass's averages
// shown, until it settles; when it fails to converge the operator may abandon it. True when
// abandoned (d keeps the corrections made so far).
bool correctBaseline(Workspace& ws, Platform& p, int d, int n);

// "Integral factor = " and the factor of the integration of s into d, which it returns.
float integrateAndReport(Workspace& ws, Platform& p, int s, int d);

}  // namespace tavi
