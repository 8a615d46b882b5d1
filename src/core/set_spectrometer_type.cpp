/*
 * Runs the menu that sets the spectrometer family, the scan mode and the number of sequential
 * arrays. SpectrometerTypeMenu loops over drawing, selecting and carrying out, and since the title
 * and items are rebuilt from the workspace each time, a change shows on the next pass. The item
 * numbers tie the three steps together: what is drawn, the range given to SelectItem and the cases
 * in carryOut have to agree.
 */
#include "core/set_spectrometer_type.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

enum SpectrometerItem : int {
  kExitItem = 3,
  kToggleFamilyItem = 4,
  kSequentialItem = 5,
  kFastScanItem = 6,
  kBrukerOrVarianExternalItem = 7,  // the family's own normal scan
  kVarianInternalItem = 8,          // shown for the Varian families only
};

bool isBruker(const Workspace& ws) { return ws.Acquisition.SpectrometerFamily == kBruker; }

void drawSpectrometerMenu(const Workspace& ws, Platform& p) {
  std::string title = "SELECT SPECTROMETER - Currently set to " + spectrometerSetupText(ws);
  // SequentialArrays holds one less than the number of arrays: 4 is shown as 5, and 0 adds nothing
  // to the title.
  if (ws.Acquisition.SequentialArrays != 0)
    title += " in " + formatInteger(ws.Acquisition.SequentialArrays + 1) + " sequential arrays.";
  std::vector<MenuItem> items = {
      {kExitItem, " EXIT to SPECROMETER MENU"},
      {kToggleFamilyItem, isBruker(ws) ? " Bruker" : " Varian"},
      {kSequentialItem, " Sequential arrays"},
      {kFastScanItem, " Fast scan ext trigger"},
  };
  if (isBruker(ws)) {
    items.push_back({kBrukerOrVarianExternalItem, " Bruker Scan Mode"});
  } else {
    items.push_back({kBrukerOrVarianExternalItem, " Varian-external scan"});
    items.push_back({kVarianInternalItem, " Varian-internal scan"});
  }
  drawMenu(p, title, items);
}

// Toggling the family leaves ScanMode alone, so a fast scan stays selected through it; only items
// 7 and 8 return to the normal scan. For Bruker, item 7 changes nothing but the mode.
void carryOut(Workspace& ws, Platform& p, int item) {
  switch (item) {
    case kToggleFamilyItem:
      // From Bruker to the Varian internal scan; from either Varian scan to Bruker.
      ws.Acquisition.SpectrometerFamily = isBruker(ws) ? kVarianInternal : kBruker;
      break;
    case kSequentialItem:
      AskSequentialArrays(ws, p);
      break;
    case kFastScanItem:
      ws.Acquisition.ScanMode = 1;
      break;
    case kBrukerOrVarianExternalItem:
      if (!isBruker(ws)) ws.Acquisition.SpectrometerFamily = kVarianExternal;
      ws.Acquisition.ScanMode = 0;
      break;
    case kVarianInternalItem:
      ws.Acquisition.SpectrometerFamily = kVarianInternal;
      ws.Acquisition.ScanMode = 0;
      break;
    default:
      break;
  }
}

}  // namespace

std::string spectrometerSetupText(const Workspace& ws) {
  if (ws.Acquisition.ScanMode == 1) return "Fast scan ";
  switch (ws.Acquisition.SpectrometerFamily) {
    case kBruker:
      return "IBM/Bruker Scan Mode";
    case kVarianInternal:
      return "Varian - internal scan";
    default:
      return "Varian - external scan";
  }
}

void SpectrometerTypeMenu(Workspace& ws, Platform& p) {
  int selection = kToggleFamilyItem;
  for (;;) {
    drawSpectrometerMenu(ws, p);
    // Item 8 exists only for Varian. The selection stays in range when the list shrinks, because
    // the switch to Bruker is made from item 4.
    const int last = isBruker(ws) ? kBrukerOrVarianExternalItem : kVarianInternalItem;
    SelectItem(ws, p, kExitItem, last, selection);
    if (selection == kExitItem) return;
    carryOut(ws, p, selection);
  }
}

void AskSequentialArrays(Workspace& ws, Platform& p) {
  const int highest = ws.MaxArray + 1;
  int32_t scans = -1;
  // The initial -1 forces a first question, and a far-off answer restores it. With highest at 32,
  // an answer of 33 passes the test below but is refused here, while 32.4 rounds to 32 and is
  // accepted.
  while (scans < 0 || scans > highest) {
    ClearLine(p, 1);
    printText(p.screen, "Enter the number of sequential scans to store (0-");
    printInteger(p.screen, highest);
    printText(p.screen, ")");
    printZone(p.screen);
    const double answer = numericInput(p, "");
    // A whole number: a fraction rounds; anything far outside the range is just out of range.
    if (std::fabs(answer) <= highest + 1)
      ignoreError(roundToInt32(answer, scans));
    else scans = -1;
  }
  // 5 scans are stored as 4; 0 and 1 both give 0.
  ws.Acquisition.SequentialArrays = scans > 0 ? static_cast<int16_t>(scans - 1) : int16_t{0};
}

}  // namespace tavi
