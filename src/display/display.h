#pragma once
// The spectrum display: the arrays drawn as curves in the graphics viewport below the text
// window, each in its colour, with the legend of displayed array numbers at columns 74 and 75
// and the four cursors (display/cursors.h). The display mode runs from Home in any menu.
//
// The viewport is pixel columns 64 to 576 and rows PlotTop to PlotBottom, framed in MaxColour.
// World x is the point index from ViewLeft to ViewRight, world y the sample from ViewBottom
// (bottom edge) to ViewTop (top edge).
#include <vector>

#include "core/workspace.h"
#include "platform/platform.h"
#include "platform/status/status.h"

namespace tavi {

inline constexpr int kPlotLeft = 64;     // first pixel column of the viewport
inline constexpr int kPlotRight = 576;   // last pixel column (513 columns, 0 to 512)
inline constexpr int kPlotWidth = kPlotRight - kPlotLeft;  // world x spans 0..512
inline constexpr int kMostDrawnArrays = 10;                // redrawDisplay draws at most ten
inline constexpr int kLegendLine = 8;                      // first legend number
inline constexpr int kLegendLines = 16;                    // lines 8 to 23

// Sets the graphics viewport with its frame in MaxColour (the picture is not cleared).
void setPlotViewport(Workspace& ws, Platform& p);

// Draws array k in the viewport with the window left..right, bottom..top, in ArrayColour(k).
// A top not above the bottom becomes bottom + 10, in the caller's variable. Beyond 2048 points
// in the display's view (ViewLeft..ViewRight, whatever window is passed) the curve is one min-max
// stroke per group of points. Leaves the viewport and the window reset to the whole screen.
void drawArray(Workspace& ws, Platform& p, float& top, float& bottom, float& right, float& left, int k);

// Clears the viewport, draws the displayed arrays (the ten lowest-numbered at most) with the
// current view, rewrites the legend and draws the four cursors.
void redrawDisplay(Workspace& ws, Platform& p);

// Marks k displayed, adds it to the legend and draws it over the picture; the cursors stay.
void overlayArray(Workspace& ws, Platform& p, int k);

// Keeps the viewport's picture (and the text under it) and opens the whole screen to text.
void saveDisplay(Workspace& ws, Platform& p);
// Rebuilds the graphics screen: a full redraw when RedrawPending (cleared here) or when nothing
// was saved, otherwise the saved picture and the legend. The text window is lines 1 to 6 after.
void restoreDisplay(Workspace& ws, Platform& p);
// Borrows the whole screen for text for one command: saveDisplay now, restoreDisplay when the
// command's scope ends, early returns included. A program that ends while the screen is
// borrowed (its window closed, its key script out) leaves the screen as it stands.
class BorrowedScreen {
 public:
  BorrowedScreen(Workspace& ws, Platform& p);
  ~BorrowedScreen();
  BorrowedScreen(const BorrowedScreen&) = delete;
  BorrowedScreen& operator=(const BorrowedScreen&) = delete;

 private:
  Workspace& ws_;
  Platform& p_;
  int exceptions_ = 0;  // uncaught exceptions when borrowed
};

// The refresh run before each appearance of the main menu: saveDisplay, then restoreDisplay.
void refreshDisplay(Workspace& ws, Platform& p);

// The display's start-up step: the cursor images for the mode, then runDisplay as the Home
// action and refreshDisplay as the main-loop refresh.
void setDisplayGeometry(Workspace& ws, Platform& p);

// The display mode, until Home.
void runDisplay(Workspace& ws, Platform& p);
// Writes the DISPLAY MENU into the text window (and recomputes the cursor steps).
void showDisplayMenu(Workspace& ws, Platform& p);
// The next displayed array after WorkingArray, wrapping; nothing when none is displayed.
void nextWorkingArray(Workspace& ws);
// The number of arrays with ArrayOnDisplay set.
int displayedArrayCount(const Workspace& ws);

// The keys of the display mode and what each does, from the table its key handler uses.
const std::vector<KeyHelp>& displayModeKeys();

}  // namespace tavi
