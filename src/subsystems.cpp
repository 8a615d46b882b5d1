#include "subsystems.h"

#include "acquisition/acquisition_menu.h"
#include "analysis/analysis_menu.h"
#include "board/board.h"
#include "core/main_menu_items.h"
#include "core/set_spectrometer_type.h"
#include "display/display.h"
#include "files/file_menu.h"
#include "files/list_menu.h"
#include "manipulation/manipulation_menu.h"
#include "parameters/parameter_menu.h"
#include "plotting/plot_menu.h"

namespace tavi {
namespace {

// The board's start-up step: the Bruker scan-control line up, all analogue outputs to 0 V.
void startBoard(Workspace& ws, Platform& p) {
  boardStartup(p, ws.Board, ws.Acquisition.SpectrometerFamily);
}

}  // namespace

void attachSubsystems(Workspace& ws) {
  ws.StartupSteps.clear();
  ws.StartupSteps.push_back(startBoard);  // the board first, then the display
  ws.StartupSteps.push_back(setDisplayGeometry);
  ws.MainMenuActions[kCollectDataItem] = acquisitionMenu;
  ws.MainMenuActions[kSpectrometerTypeItem] = SpectrometerTypeMenu;
  ws.MainMenuActions[kCommentItem] = commentArrays;
  ws.MainMenuActions[kFileItem] = fileMenu;
  ws.MainMenuActions[kListItem] = listMenu;
  ws.MainMenuActions[kManipulationItem] = manipulationMenu;
  ws.MainMenuActions[kPlotItem] = plotterMenu;
  ws.MainMenuActions[kAnalysisItem] = analysisMenu;
  ws.FitAcquiredSeries = fitAcquiredSeries;
}

}  // namespace tavi
