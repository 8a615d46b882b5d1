#pragma once
// The spectrometer type menu: which family drives the field sweep (Bruker, or Varian with an
// external or an internal scan), whether the fast scan with external trigger is used instead,
// and how many consecutive arrays one sequential acquisition fills. It changes only
// SpectrometerFamily, ScanMode and SequentialArrays; the array size stays as chosen at start-up.
#include <string>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// The set-up as the menu's title names it: "Fast scan " in fast-scan mode whatever the family,
// otherwise "Varian - external scan", "IBM/Bruker Scan Mode" or "Varian - internal scan".
std::string spectrometerSetupText(const Workspace& ws);

// The menu loop, attached to the main-menu item " Set spectrometer type"; returns when its
// EXIT item (3) is chosen. The selection starts at item 4.
void SpectrometerTypeMenu(Workspace& ws, Platform& p);

// Asks on line 1 for the number of sequential scans to store, 0 to MaxArray + 1, until one in
// range is typed (a non-number gets "Redo from start", an empty answer is 0, a fraction rounds
// halves to even), and sets SequentialArrays to one less, but not below 0.
void AskSequentialArrays(Workspace& ws, Platform& p);

}  // namespace tavi
