#pragma once
// The four cursors: the left and right (vertical lines at point indices) and the top and bottom
// (horizontal lines at sample values). Drawn by exclusive-or, so a move touches only the old and
// the new line and never the curves; their readouts go to lines 2 and 3 of the DISPLAY MENU.
#include <cstdint>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

enum class CursorId { kTop, kBottom, kLeft, kRight };

int16_t& cursorPosition(Workspace& ws, CursorId cursor);

// Builds the vertical (PlotHeight pixels) and the horizontal (512 pixels) cursor images in
// MaxColour. The screen is left as it was.
void buildCursorImages(Workspace& ws, Platform& p);

// Draws the cursor's line at its position by exclusive-or; a second call removes it. A position
// outside the view draws nothing (and so removes nothing).
void drawCursor(Workspace& ws, Platform& p, CursorId cursor);
void drawAllCursors(Workspace& ws, Platform& p);  // top, bottom, left, right

// XStep and YStep: StepPercent of the view's width and height, at least 1.
void computeSteps(Workspace& ws);

// Moves the cursor one step up (direction +1: Up, Right) or down (-1: Down, Left), within the
// view's edge and never onto or past the other cursor of its pair; redraws only its line.
void moveCursor(Workspace& ws, Platform& p, CursorId cursor, int direction);

// At the text cursor: the left or right cursor's position in CursorUnits ("########",
// "##.#####" or "#####.##"), "= " and the working array's sample there ("######"); then the
// horizontal difference at line 2, column 61.
void showCursorReadout(Workspace& ws, Platform& p, CursorId cursor);
// "Diff= ", TopCursor - BottomCursor, five blanks, at line 3, column 61.
void showVerticalDifference(Workspace& ws, Platform& p);
// The step percentage (the smaller of the two axes', one point's share when a step was raised
// to 1) with "###.####", at the text cursor.
void showStepSize(Workspace& ws, Platform& p);

// The keys of the display mode that act on the cursors.
void cursorUpDown(Workspace& ws, Platform& p, int direction);       // Up +1, Down -1
void cursorRightLeft(Workspace& ws, Platform& p, int direction);    // Right +1, Left -1
void switchVerticalCursor(Workspace& ws, Platform& p);    // PgUp
void switchHorizontalCursor(Workspace& ws, Platform& p);  // PgDn
void askStepSize(Workspace& ws, Platform& p);             // Enter (then the menu is shown)
void nextCursorUnits(Workspace& ws);                      // F5 (then the menu is shown)

// Text of the readout units for the DISPLAY MENU's first line.
const char* cursorUnitsName(const Workspace& ws);

}  // namespace tavi
