#include "core/set_spectrometer_type.h"

#include <cmath>

#include "core/menu_bar.h"
#include "platform/line_input.h"
#include "platform/numbers.h"
#include "platform/screen.h"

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

bool isBruker(const Workspace& ws) { return ws.SpectrometerFamily == kBruker; }

void printItem(Platform& p, int item, const char* text) {
  locate(p.screen, itemLine(item), itemColumn(item));
  printText(p.screen, text);
}

void drawMenu(const Workspace& ws, Platform& p) {
  setTextWindow(p.screen, 1, 6);
  clearTextWindow(p.screen);
  locate(p.screen, 1, 1);
  printText(p.screen, "SELECT SPECTROMETER - Currently set to ");
  printText(p.screen, spectrometerSetupText(ws));
  if (ws.SequentialArrays != 0) {
    printText(p.screen, " in ");
    printInteger(p.screen, ws.SequentialArrays + 1);
    printText(p.screen, " sequential arrays.");
  }
  printItem(p, kExitItem, " EXIT to SPECROMETER MENU");
  printItem(p, kToggleFamilyItem, isBruker(ws) ? " Bruker" : " Varian");
  printItem(p, kSequentialItem, " Sequential arrays");
  printItem(p, kFastScanItem, " Fast scan ext trigger");
  if (isBruker(ws)) {
    printItem(p, kBrukerOrVarianExternalItem, " Bruker Scan Mode");
  } else {
    printItem(p, kBrukerOrVarianExternalItem, " Varian-external scan");
    printItem(p, kVarianInternalItem, " Varian-internal scan");
  }
}

void carryOut(Workspace& ws, Platform& p, int item) {
  switch (item) {
    case kToggleFamilyItem:
      // From Bruker to the Varian internal scan; from either Varian scan to Bruker.
      ws.SpectrometerFamily = isBruker(ws) ? kVarianInternal : kBruker;
      break;
    case kSequentialItem:
      AskSequentialArrays(ws, p);
      break;
    case kFastScanItem:
      ws.ScanMode = 1;
      break;
    case kBrukerOrVarianExternalItem:
      if (!isBruker(ws)) ws.SpectrometerFamily = kVarianExternal;
      ws.ScanMode = 0;
      break;
    case kVarianInternalItem:
      ws.SpectrometerFamily = kVarianInternal;
      ws.ScanMode = 0;
      break;
    default:
      break;
  }
}

}  // namespace

std::string spectrometerSetupText(const Workspace& ws) {
  if (ws.ScanMode == 1) return "Fast scan ";
  switch (ws.SpectrometerFamily) {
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
    drawMenu(ws, p);
    const int last = isBruker(ws) ? kBrukerOrVarianExternalItem : kVarianInternalItem;
    SelectItem(ws, p, kExitItem, last, selection);
    if (selection == kExitItem) return;
    carryOut(ws, p, selection);
  }
}

void AskSequentialArrays(Workspace& ws, Platform& p) {
  const int highest = ws.MaxArray + 1;
  int32_t scans = -1;
  while (scans < 0 || scans > highest) {
    ClearLine(p, 1);
    printText(p.screen, "Enter the number of sequential scans to store (0-");
    printInteger(p.screen, highest);
    printText(p.screen, ")");
    printZone(p.screen);
    const double answer = numericInput(p, "");
    // A whole number: a fraction rounds; anything far outside the range is just out of range.
    if (std::fabs(answer) <= highest + 1) roundToInt32(answer, scans);
    else scans = -1;
  }
  ws.SequentialArrays = scans > 0 ? static_cast<int16_t>(scans - 1) : int16_t{0};
}

}  // namespace tavi
