#pragma once
// The DATA ACQUISITION MENU, from the main menu's " Collect data Menu": the spectrometer family
// or fast-scan mode in force, the destination array and every acquisition setting, each changed
// by its item; " Acquire data" starts (or resumes) a run, " Comments " opens the parameter menu
// of the current array and " Save data to disk " the file menu.
//
// Items 3 to 10 are always offered; then, in a normal scan, 11 the marker channels and, for
// Varian external scan only, 12 the seconds between scans and 13 the seconds per scan; in fast
// scan 11 the seconds between scans, 12 the time per point, 13 the trigger pulse, 14 the
// trigger input and 15 its line. The last item is 11, 13 or 15.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

enum AcquisitionItem : int {
  kAcquisitionExitItem = 3,
  kAcquireItem = 4,
  kAcquisitionCommentsItem = 5,
  kSaveToDiskItem = 6,
  kDestinationItem = 7,
  kScansItem = 8,
  kDisplayPlotItem = 9,
  kArraySizeItem = 10,
  kMarkerItem = 11,            // normal scan
  kExternalIntervalItem = 12,  // Varian external scan
  kSecondsPerScanItem = 13,    // Varian external scan
  kFastIntervalItem = 11,      // fast scan
  kPointTimeItem = 12,         // fast scan
  kSendTriggerItem = 13,       // fast scan
  kSenseTriggerItem = 14,      // fast scan
  kSenseLineItem = 15,         // fast scan
};

// The menu loop, until " EXIT to MAIN MENU"; the selection starts at " Acquire data".
void acquisitionMenu(Workspace& ws, Platform& p);

// Clears the text window and draws the title, the items of the present mode with their values,
// and, while a run is paused, the scans left at line 6, column 51.
void drawAcquisitionMenu(Workspace& ws, Platform& p);

// The last item the present mode offers: 15 in fast scan, 13 for Varian external scan, else 11.
int lastAcquisitionItem(const Workspace& ws);

// Carries out one item of the present mode (an item it does not offer does nothing). The range
// questions ask on line 1 until an answer in range is typed.
void runAcquisitionItem(Workspace& ws, Platform& p, int item);

}  // namespace tavi
