#include "manipulation/manipulation_menu.h"

#include <iterator>
#include <vector>

#include "core/menu_bar.h"
#include "display/display.h"
#include "manipulation/operations.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

struct Operation {
  int item;
  const char* label;
  Attachment run;
};

constexpr int kExitItem = 3;
constexpr Operation kOperations[] = {
    {4, " Vertical offset", verticalOffset},
    {5, " Scale by constant", scaleByConstant},
    {6, " Spectral subtraction", spectralSubtraction},
    {7, " Baseline adjust", baselineAdjust},
    {8, " Integrate", integrate},
    {9, " Shift", shiftSpectrum},
    {10, " Expand", expandSpectrum},
    {11, " Smooth", smooth},
    {12, " Input from keyboard", inputFromKeyboard},
    {13, " Move data", moveData},
    {14, " Double integral", doubleIntegral},
    {15, " Peak heights", peakHeights},
};
constexpr int kLastItem = kOperations[std::size(kOperations) - 1].item;

std::vector<MenuItem> menuItems() {
  std::vector<MenuItem> items = {{kExitItem, " EXIT to MAIN MENU"}};
  for (const Operation& o : kOperations) items.push_back({o.item, o.label});
  return items;
}

}  // namespace

void runOperation(Workspace& ws, Platform& p, Attachment operation) {
  const BorrowedScreen borrowed(ws, p);
  ignoreError(setTextWindow(p.screen, 1, 6));  // lines of the screen, always there
  operation(ws, p);
  PauseForEnter(ws, p);
  MarkIfShown(ws, ws.Session.CurrentArray);
}

void manipulationMenu(Workspace& ws, Platform& p) {
  static const std::vector<MenuItem> items = menuItems();
  int selection = 4;
  for (;;) {
    drawMenu(p, "DATA MANIPULATION MENU", items);
    SelectItem(ws, p, kExitItem, kLastItem, selection);
    if (selection == kExitItem) return;
    for (const Operation& o : kOperations)
      if (o.item == selection) runOperation(ws, p, o.run);
  }
}

}  // namespace tavi
