#pragma once
// The LIST MENU: summaries of the data files of a directory (the WRITE path, or the READ path
// after " Switch Directory") and of the arrays in memory. It only reads.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// The LIST MENU until its EXIT; the main menu's " List arrays or disk" opens it.
void listMenu(Workspace& ws, Platform& p);

// A summary of every NAME.FLS of the chosen directory, in name order, three to a screen with a
// pause between; any answer at a pause ends the listing. The directory is read in code: no
// shell runs and no listing file is written.
void listDiskFiles(Workspace& ws, Platform& p);

// A summary of every array, four to a screen with a pause between; any answer at a pause ends
// the listing.
void listArrays(Workspace& ws, Platform& p);

}  // namespace tavi
