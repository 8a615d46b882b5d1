#include "analysis/analysis_menu.h"

#include <iterator>
#include <vector>

#include "core/menu_bar.h"
#include "display/display.h"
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
    {4, " Fit lines", fitLinesOperation},
    {5, " Fit hyperfine pattern", fitHyperfineOperation},
    {6, " Spin count", spinCountOperation},
    {7, " Signal to noise", signalToNoiseOperation},
};
constexpr int kLastItem = kOperations[std::size(kOperations) - 1].item;

std::vector<MenuItem> menuItems() {
  std::vector<MenuItem> items = {{kExitItem, " EXIT to MAIN MENU"}};
  for (const Operation& o : kOperations) items.push_back({o.item, o.label});
  return items;
}

// The operations mark the arrays they write; an untouched display comes back as it was.
void runInFrame(Workspace& ws, Platform& p, Attachment operation) {
  const BorrowedScreen borrowed(ws, p);
  ignoreError(setTextWindow(p.screen, 1, 6));
  operation(ws, p);
  PauseForEnter(ws, p);
}

}  // namespace

void analysisMenu(Workspace& ws, Platform& p) {
  static const std::vector<MenuItem> items = menuItems();
  int selection = 4;
  for (;;) {
    drawMenu(p, "EPR ANALYSIS MENU", items);
    SelectItem(ws, p, kExitItem, kLastItem, selection);
    if (selection == kExitItem) return;
    for (const Operation& o : kOperations)
      if (o.item == selection) runInFrame(ws, p, o.run);
  }
}

}  // namespace tavi
