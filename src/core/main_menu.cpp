#include "core/main_menu.h"

#include <string>

#include "core/menu_bar.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

const MenuItem kMainMenu[] = {
    {kCollectDataItem, " Collect data Menu"},
    {kPlotItem, " Plot Menu"},
    {kFileItem, " File Menu"},
    {kManipulationItem, " Data manipulation Menu"},
    {kListItem, " List arrays or disk"},
    {kCommentItem, " Comment arrays"},
    {kSpectrometerTypeItem, " Set spectrometer type"},
    {kExitToDosItem, " EXIT to DOS "},
    {kAnalysisItem, " EPR analysis"},
};

}  // namespace

void MainMenu(Workspace& ws, Platform& p) {
  int selection = kCollectDataItem;
  for (;;) {
    drawMenu(p, " MAIN MENU ", kMainMenu);
    SelectItem(ws, p, kCollectDataItem, kAnalysisItem, selection);
    if (selection == kExitToDosItem) return;
    if (Attachment action = ws.MainMenuActions[selection]) action(ws, p);
  }
}

void runUntilExitConfirmed(Workspace& ws, Platform& p) {
  for (;;) {
    if (ws.MainLoopRefresh) {
      ws.MainLoopRefresh(ws, p);
    } else {
      ignoreError(setTextWindow(p.screen, 1, 6));
      clearTextWindow(p.screen);
    }
    MainMenu(ws, p);
    ignoreError(setTextWindow(p.screen, 1, 6));
    clearTextWindow(p.screen);
    ignoreError(locate(p.screen, 1, 1));
    printText(p.screen, "Do you really want to exit this program?");
    ignoreError(locate(p.screen, 2, 1));
    const std::string answer =
        lineInput(p, "Type Y (Capital Y) if you do, any other key to return to program ");
    resetTextWindow(p.screen);
    if (answer == "Y") return;
  }
}

}  // namespace tavi
