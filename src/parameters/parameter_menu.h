#pragma once
// The PARAMETER MENU: the spectrometer parameters and comment of the current array, the two field
// calibrations, and (from the main menu) the choice of the current array.
//
// Items: 3 EXIT, 4 comment editor, 5 to 12 the numeric parameters, 13 cavity, 14 array choice.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

enum ParameterItem : int {
  kParameterExitItem = 3,
  kCommentsItem = 4,
  kFieldCenterItem = 5,
  kFieldSweepItem = 6,
  kScanTimeItem = 7,
  kModAmpItem = 8,
  kRecGainItem = 9,
  kRecPhaseItem = 10,
  kFrequencyItem = 11,
  kPowerItem = 12,
  kCavityItem = 13,
  kArrayItem = 14,
};

// Runs the menu until " EXIT to higher MENU". The acquisition menu offers items 3 to 13; with
// canChooseArray (" Comment arrays" of the main menu) item 14, " Array = ", is offered too.
void parameterMenu(Workspace& ws, Platform& p, bool canChooseArray);

// The main menu's " Comment arrays": the menu with the array choice.
void commentArrays(Workspace& ws, Platform& p);

// Clears the text window and draws the menu from the header of CurrentArray.
void drawParameterMenu(Workspace& ws, Platform& p);

// Items 5 to 12: asks on line 1 until a value from 0 to the item's maximum is typed; an answer
// of exactly -1 at items 5 and 6 runs that item's calibration, whose result must lie in the range
// too. Other items do nothing.
void enterParameter(Workspace& ws, Platform& p, int array, int item);

// Item 13: a line of text, cut or padded to the 20 characters of cavity.
void enterCavity(Workspace& ws, Platform& p, int array);

// Item 14: asks until an array number from 0 to MaxArray is typed and makes it CurrentArray.
void chooseArray(Workspace& ws, Platform& p);

// Item 4: asks for the four comment parts (an empty answer keeps a part) and sets the array's
// comment to them joined, cut or padded to 80 characters.
void editComment(Workspace& ws, Platform& p, CommentParts& parts, int array);

// The field at the middle of the sweep: output 1 to 0 V, then the field the spectrometer shows.
void calibrateCenter(Workspace& ws, Platform& p, int array);
// The fields at the ends of the sweep; fieldSweep becomes high minus low, fieldCenter is kept.
// With Varian external scan the sweep output is driven to -10 V and +10 V; the other families
// sweep on their own, so the operator moves the recorder arm to each end instead.
void calibrateSweep(Workspace& ws, Platform& p, int array);

}  // namespace tavi
