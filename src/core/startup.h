#pragma once
// The start-up dialogue and the session: display-adapter set-up, title screen with the speed
// calibration, log-in, array-size screen, and the session-time report at the end.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// The whole program: start-up, main menu until the exit is confirmed, session report, text mode.
// The subsystems are attached to the workspace before (the start-up steps run after the
// workspace is initialised).
void runTavi(Workspace& ws, Platform& p);

// Probes the adapter's modes, fixes the display-mode settings and the palette, asks the EGA
// memory question. False when there is no graphics mode of at least two colours (the message
// has been shown and the program must end).
bool setUpDisplayAdapter(Workspace& ws, Platform& p);
// Sets the display-mode settings of the table for a probed highest mode.
void classifyDisplayMode(Workspace& ws, int highestMode);

void showTitleAndCalibrate(Workspace& ws, Platform& p);
// Counts clock readings until two seconds have passed, allowing for midnight.
float calibrateSpeed(Platform& p);
// R = 3600 / SpeedCount rounded (halves to even), times MaxPoint, times 0.001, in single precision.
float minimumScanTime(float speedCount, int16_t maxPoint);

void logIn(Workspace& ws, Platform& p);
void runArraySizeScreen(Workspace& ws, Platform& p);
// Hours between the session start and now, allowing for midnight.
float sessionHours(float sessionStart, float now);
void reportSessionTime(Workspace& ws, Platform& p);

}  // namespace tavi
