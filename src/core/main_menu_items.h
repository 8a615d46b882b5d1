#pragma once
// Main-menu item numbers, by what each opens; the workspace keeps an action for each.

namespace tavi {

enum MainMenuItem : int {
  kCollectDataItem = 3,
  kPlotItem = 4,
  kFileItem = 5,
  kManipulationItem = 6,
  kListItem = 7,
  kCommentItem = 8,
  kSpectrometerTypeItem = 9,
  kExitToDosItem = 10,
  kAnalysisItem = 11,
};

// Item numbers run from 0 so that an item's number is its index; 0 to 2 are never chosen.
inline constexpr int kMainMenuItemCount = kAnalysisItem + 1;

}  // namespace tavi
