// The display mode: the DISPLAY MENU and its keys, adding and removing arrays, the view keys.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/menu_bar.h"
#include "display/cursors.h"
#include "display/display.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

// Compared with the rounded answer before the range test, so at the Ins prompt 99 asks for a stack
// whatever MaxArray is.
constexpr int kImagingRequest = 99;

// An integer typed after the answer marker at line 5 (rounded, halves to even).
double askInteger(Platform& p, const char* prompt) {
  ClearLine(p, 5);
  // The result stays a double so that callers can test it against their limits before narrowing it
  // to an index. An answer of 2.5 becomes 2 and 3.5 becomes 4; -0.5 becomes zero, which means
  // array 0 and not the negative exit.
  return roundHalfEven(numericInput(p, prompt));
}

// F2, F3 and F4: the full width, the vertical range -v..v, the cursors on the edges.
void resetView(Workspace& ws, int16_t v) {
  ws.Display.ViewRight = ws.MaxPoint;
  ws.Display.ViewLeft = 0;
  ws.Display.ViewTop = v;
  ws.Display.ViewBottom = -v;
  ws.Display.RightCursor = ws.MaxPoint;
  ws.Display.LeftCursor = 0;
  ws.Display.TopCursor = v;
  // Negation promotes to int, hence the cast back; the largest v passed here, 32767, gives -32767,
  // which still fits.
  ws.Display.BottomCursor = static_cast<int16_t>(-v);
  ws.Display.StepPercent = 5;
}

// Ins: one array, or with 99 a stack of arrays from a starting number.
void addArrays(Workspace& ws, Platform& p) {
  bool imaging = false;
  double start = -1;
  double number;
  do {
    number = askInteger(p, "Enter spectrum number to display-negative value to exit ");
    if (number == kImagingRequest) {
      imaging = true;
      start = askInteger(p, "IMAGING - Enter starting spectrum number to display ");
      // The start takes the place of the answer in the loop test: above MaxArray it brings the
      // first prompt back, negative it ends the loop.
      number = start;
    }
  } while (number > ws.MaxArray);
  if (imaging) {
    // The stack of a sequential acquisition: the start and SequentialArrays further arrays,
    // never past MaxArray; a start outside the arrays flags nothing.
    if (start >= 0 && start <= ws.MaxArray) {
      const int first = static_cast<int>(start);
      // With a start of 2, SequentialArrays 3 and MaxArray 4, the sum 5 is cut to 4 and arrays 2,
      // 3 and 4 are flagged. A SequentialArrays below 0 counts as 0 and leaves just the start.
      const int last =
          std::min<int>(first + std::max<int>(ws.Acquisition.SequentialArrays, 0), ws.MaxArray);
      for (int k = first; k <= last; ++k) ws.ArrayOnDisplay[k] = 1;
    }
    // Several flags may have changed, so the whole picture is rebuilt from ArrayOnDisplay; arrays
    // flagged earlier stay in it.
    redrawDisplay(ws, p);
  } else if (number >= 0) {
    // No flag is set here because overlayArray does that itself, then draws over the existing
    // picture without clearing it. A negative answer skips this branch and changes nothing.
    ws.Display.WorkingArray = static_cast<int16_t>(number);
    overlayArray(ws, p, ws.Display.WorkingArray);
  }
}

// Del: numbers until a negative one; then the next working array and a full redraw.
void removeArrays(Workspace& ws, Platform& p) {
  for (;;) {
    const double number = askInteger(p, "Enter spectrum number to remove-negative value to exit ");
    if (number < 0) break;
    if (number > ws.MaxArray) continue;
    // Both range tests come first, so the index lies in 0..MaxArray. Removing an array that is
    // already off is harmless, and the picture does not change until the loop ends.
    ws.ArrayOnDisplay[static_cast<int>(number)] = 0;
  }
  // Steps on even when the old working array is still displayed; with no array left, WorkingArray
  // keeps its value. The redraw must follow the flag changes, since it draws from them.
  nextWorkingArray(ws);
  redrawDisplay(ws, p);
}

void clearDisplay(Workspace& ws, Platform& p) {
  // clearViewport works on the viewport in force, so the plot area has to be selected first to
  // keep the menu lines out of it.
  setPlotViewport(ws, p);
  clearViewport(p.screen);
  ws.Display.WorkingArray = 0;
  std::fill(ws.ArrayOnDisplay.begin(), ws.ArrayOnDisplay.end(), int16_t{0});
  resetView(ws, 4096);
  // With every flag at 0 this draws no curve, but it blanks the legend lines, draws the cursors at
  // their reset positions and publishes the workspace.
  redrawDisplay(ws, p);
}

// F6: the vertical range fitted to the arrays drawn (the ten lowest-numbered displayed), over
// the points in view within each array's own points, a twentieth of their span (at least 5)
// above and below; the top and bottom cursors go to the new edges, as with F2 and F3.
void fitVertical(Workspace& ws) {
  const DisplaySettings& d = ws.Display;
  const int from = std::max(0, static_cast<int>(std::ceil(std::min(d.ViewLeft, d.ViewRight))));
  const int to = std::min<int>(ws.MaxPoint, static_cast<int>(std::floor(std::max(d.ViewLeft, d.ViewRight))));
  int lowest = 32767, highest = -32768, drawn = 0;
  bool any = false;
  for (int k = 0; k <= ws.MaxArray && drawn < kMostDrawnArrays; ++k) {
    if (ws.ArrayOnDisplay[k] == 0) continue;
    ++drawn;
    const int last = ws.ArrayHeaders[k].lastPoint > 0 ? std::min(to, int{ws.ArrayHeaders[k].lastPoint}) : to;
    for (int i = from; i <= last; ++i) {
      lowest = std::min<int>(lowest, ws.sample(k, i));
      highest = std::max<int>(highest, ws.sample(k, i));
      any = true;
    }
  }
  if (!any) return;
  const int margin = std::max((highest - lowest) / 20, 5);
  const int16_t top = static_cast<int16_t>(std::min(highest + margin, 32767));
  const int16_t bottom = static_cast<int16_t>(std::max(lowest - margin, -32768));
  ws.Display.ViewTop = top;
  ws.Display.ViewBottom = bottom;
  ws.Display.TopCursor = top;
  ws.Display.BottomCursor = bottom;
}

void print(Platform& p, int line, int column, const std::string& text) {
  ignoreError(locate(p.screen, line, column));
  printText(p.screen, text);
}

}  // namespace

// Any nonzero flag counts. The result also serves as the test for an empty display, in the menu
// and before each key that needs arrays.
int displayedArrayCount(const Workspace& ws) {
  return static_cast<int>(std::count_if(ws.ArrayOnDisplay.begin(), ws.ArrayOnDisplay.end(),
                                        [](int16_t flag) { return flag != 0; }));
}

void nextWorkingArray(Workspace& ws) {
  // Without this return the search below would never end on an empty display, as it stops only at
  // a flagged array.
  if (displayedArrayCount(ws) == 0) return;
  do {
    // The step comes before the test, so the current array is considered last. With MaxArray 4,
    // arrays 1 and 3 displayed and 3 working, the search passes 4 and 0 and stops at 1; a single
    // displayed array comes round to itself.
    ws.Display.WorkingArray = ws.Display.WorkingArray >= ws.MaxArray
                                  ? int16_t{0}
                                  : static_cast<int16_t>(ws.Display.WorkingArray + 1);
  } while (ws.ArrayOnDisplay[ws.Display.WorkingArray] == 0);
}

void showDisplayMenu(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  clearTextWindow(s);
  // Done ahead of the readouts so that the step size shown below belongs to the current view.
  computeSteps(ws);
  const int count = displayedArrayCount(ws);
  print(p, 1, 1, "DISPLAY MENU");
  if (count > 0) {
    // The cursor readouts, steps and working array.
    printText(s, "   Cursor in ");
    printText(s, cursorUnitsName(ws));
    // The index is checked here because a displayed array does not by itself guarantee a
    // WorkingArray within the headers; outside 0..MaxArray the comment is left empty.
    const std::string comment =
        ws.Display.WorkingArray >= 0 && ws.Display.WorkingArray <= ws.MaxArray
            ? ws.ArrayHeaders[ws.Display.WorkingArray].comment.text()
            : "";
    // The label takes 9 characters and the comment at most 70, so the line ends by column 79.
    print(p, 5, 1, "Comments:" + comment.substr(0, 70));
    print(p, 2, 1, "Left cursor  ");
    showCursorReadout(ws, p, CursorId::kLeft);
    print(p, 2, 31, "Right cursor ");
    showCursorReadout(ws, p, CursorId::kRight);
    print(p, 6, 40, "Active: ");
    // Both names are padded to 13 characters, so either one fully covers the other when written
    // over it.
    print(p, 6, 48, ws.Display.LeftCursorActive != 0 ? "Left cursor  " : "Right cursor ");
    print(p, 3, 1, "Top cursor    ");
    printInteger(s, ws.Display.TopCursor);
    print(p, 3, 31, "Bottom cursor ");
    printInteger(s, ws.Display.BottomCursor);
    showVerticalDifference(ws, p);
    print(p, 6, 61, ws.Display.BottomCursorActive != 0 ? "Bottom cursor " : "Top cursor    ");
    print(p, 4, 1, "Step size is (%)   ");
    showStepSize(ws, p);
    print(p, 4, 31, "WORKING array is ");
    printInteger(s, ws.Display.WorkingArray);
  } else {
    print(p, 4, 1, "NO arrays selected. Press INSERT to select working array");
  }
  print(p, 6, 1, "Hit HOME to return to previous MENU");
}

namespace {

// Every key of the display mode: its code, what it does in the field's words (the window's
// panel shows these), and its action. One table, so the help cannot drift from the keys.
struct DisplayKey {
  uint8_t code;
  // Copied into the list that displayModeKeys returns, in table order.
  KeyHelp help;
  bool needsArrays;  // acts only while something is displayed
  // Null marks the key that leaves the mode; runDisplay tests for it before calling.
  void (*act)(Workspace&, Platform&);
};

const DisplayKey kDisplayKeys[] = {
    {kScanUp, {"Up", "move the active horizontal cursor (top or bottom) up by the step"}, true,
     [](Workspace& ws, Platform& p) { cursorUpDown(ws, p, +1); }},
    {kScanDown, {"Down", "move the active horizontal cursor down by the step"}, true,
     [](Workspace& ws, Platform& p) { cursorUpDown(ws, p, -1); }},
    {kScanRight, {"Right", "move the active vertical cursor (left or right) to higher field"}, true,
     [](Workspace& ws, Platform& p) { cursorRightLeft(ws, p, +1); }},
    {kScanLeft, {"Left", "move the active vertical cursor to lower field"}, true,
     [](Workspace& ws, Platform& p) { cursorRightLeft(ws, p, -1); }},
    {kScanPgUp, {"PgUp", "make the other vertical cursor (left or right) the active one"}, true,
     switchVerticalCursor},
    {kScanPgDn, {"PgDn", "make the other horizontal cursor (top or bottom) the active one"}, true,
     switchHorizontalCursor},
    {kReadKeyEnter, {"Enter", "type the cursors' step, in % of the view"}, true,
     [](Workspace& ws, Platform& p) {
       askStepSize(ws, p);
       showDisplayMenu(ws, p);
     }},
    {kScanF5, {"F5", "cursor readout in array values, g-values or field (G)"}, true,
     [](Workspace& ws, Platform& p) {
       nextCursorUnits(ws);
       showDisplayMenu(ws, p);
     }},
    {kScanEnd, {"End", "the next displayed array becomes the working array"}, true,
     [](Workspace& ws, Platform& p) {
       nextWorkingArray(ws);
       showDisplayMenu(ws, p);
     }},
    {kScanF1, {"F1", "zoom: the view becomes the box between the four cursors"}, true,
     [](Workspace& ws, Platform& p) {
       ws.Display.ViewRight = ws.Display.RightCursor;
       ws.Display.ViewLeft = ws.Display.LeftCursor;
       ws.Display.ViewTop = ws.Display.TopCursor;
       ws.Display.ViewBottom = ws.Display.BottomCursor;
       redrawDisplay(ws, p);
       showDisplayMenu(ws, p);
     }},
    {kScanF2, {"F2", "whole sweep, values -4096 to 4096; cursors to the edges"}, true,
     [](Workspace& ws, Platform& p) {
       resetView(ws, 4096);
       redrawDisplay(ws, p);
       showDisplayMenu(ws, p);
     }},
    {kScanF3, {"F3", "whole sweep, values -32767 to 32767; cursors to the edges"}, true,
     [](Workspace& ws, Platform& p) {
       resetView(ws, 32767);
       redrawDisplay(ws, p);
       showDisplayMenu(ws, p);
     }},
    {kScanF6, {"F6", "fit the vertical scale to the arrays shown, over the points in view; "
                     "top and bottom cursors to the edges"}, true,
     [](Workspace& ws, Platform& p) {
       fitVertical(ws);
       redrawDisplay(ws, p);
       showDisplayMenu(ws, p);
     }},
    {kScanF4, {"F4", "clear the display: every array off, the view reset"}, true,
     [](Workspace& ws, Platform& p) {
       clearDisplay(ws, p);
       showDisplayMenu(ws, p);
     }},
    {kScanIns, {"Ins", "put an array on the display (99: a stack of arrays)"}, false,
     [](Workspace& ws, Platform& p) {
       addArrays(ws, p);
       showDisplayMenu(ws, p);
     }},
    {kScanDel, {"Del", "take arrays off the display"}, true,
     [](Workspace& ws, Platform& p) {
       removeArrays(ws, p);
       showDisplayMenu(ws, p);
     }},
    {kScanHome, {"Home", "back to the menu"}, false, nullptr},
};

}  // namespace

const std::vector<KeyHelp>& displayModeKeys() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid and later calls cost nothing.
  static const std::vector<KeyHelp> keys = [] {
    std::vector<KeyHelp> k;
    for (const DisplayKey& d : kDisplayKeys) k.push_back(d.help);
    return k;
  }();
  return keys;
}

void runDisplay(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  ignoreError(setTextWindow(s, 1, 6));
  clearTextWindow(s);
  // The cursor keys draw straight into this viewport. redrawDisplay and overlayArray reset it
  // while drawing but set it again before they return, so it holds for the whole loop.
  setPlotViewport(ws, p);
  showDisplayMenu(ws, p);
  for (;;) {
    showContext(p, "Display mode", displayModeKeys());
    const uint8_t c = ReadKey(p);
    const auto key = std::find_if(std::begin(kDisplayKeys), std::end(kDisplayKeys),
                                  [c](const DisplayKey& d) { return d.code == c; });
    if (key == std::end(kDisplayKeys)) continue;
    // This test has to precede the call through the pointer below.
    if (!key->act) break;  // Home
    // The other keys act only while something is displayed.
    if (key->needsArrays && displayedArrayCount(ws) == 0) continue;
    key->act(ws, p);
  }
  // Gives up the plot viewport, so that later drawing is not confined to it.
  resetViewport(s);
}

void setDisplayGeometry(Workspace& ws, Platform& p) {
  buildCursorImages(ws, p);
  ws.DisplayAction = runDisplay;
  ws.MainLoopRefresh = refreshDisplay;
  ws.RestoreScreen = restoreDisplay;
}

}  // namespace tavi
