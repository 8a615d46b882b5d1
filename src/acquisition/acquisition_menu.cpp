#include "acquisition/acquisition_menu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/acquire_data.h"
#include "acquisition/running_sums.h"
#include "board/families.h"
#include "core/menu_bar.h"
#include "display/display.h"
#include "files/file_menu.h"
#include "parameters/parameter_menu.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

constexpr int32_t kNoAnswer = std::numeric_limits<int32_t>::min();  // outside every range

bool fastScan(const Workspace& ws) { return ws.Acquisition.ScanMode == 1; }
bool externalScan(const Workspace& ws) {
  return !fastScan(ws) && ws.Acquisition.SpectrometerFamily == kVarianExternal;
}

std::string familyText(int16_t family) {
  switch (family) {
    case kBruker:
      return "IBM/Bruker";
    case kVarianInternal:
      return "Varian - internal scan";
    default:
      return "Varian - external scan";
  }
}

const char* displayPlotText(int16_t mode) {
  switch (mode) {
    case 1:
      return "on";
    case 2:
      return "aver.";
    default:
      return "off";
  }
}

const char* markerText(int16_t mode) {
  switch (mode) {
    case 8:
      return " EPR + g-marker";
    case 16:
      return " EPR + field marker";
    case 24:
      return " EPR + g,field markers";
    default:
      return " EPR data only";
  }
}

// A number shown before its text (" 5  sec between scans").
MenuItem numberFirst(int item, long long value, const char* text) {
  return {item, formatInteger(value) + text};
}

std::vector<MenuItem> menuItems(const Workspace& ws) {
  const AcquisitionSettings& a = ws.Acquisition;
  const int k = ws.Session.CurrentArray;
  std::vector<MenuItem> items = {
      {kAcquisitionExitItem, " EXIT to MAIN MENU"},
      {kAcquireItem, " Acquire data"},
      {kAcquisitionCommentsItem, " Comments "},
      {kSaveToDiskItem, " Save data to disk "},
      {kDestinationItem, " Array = ", formatInteger(k)},
      {kScansItem, " Scans = ", formatInteger(a.NumScans)},
      {kDisplayPlotItem, " Display/Plot ", displayPlotText(a.DisplayDuringScan)},
      {kArraySizeItem, " Array size = ", formatInteger(ws.ArrayHeaders[k].lastPoint + 1)},
  };
  if (fastScan(ws)) {
    items.push_back(numberFirst(kFastIntervalItem, a.ScanInterval, " sec between scans"));
    items.push_back(
        numberFirst(kPointTimeItem, int64_t{a.PointTimeCode} * 50, " microseconds/point"));
    items.push_back({kSendTriggerItem, a.SendTrigger ? " Send Trigger" : " Don't Send Trigger"});
    items.push_back({kSenseTriggerItem, a.SenseTrigger ? " Sense" : " Don't Sense"});
    items.push_back({kSenseLineItem, " Sense line ", formatInteger(a.SenseLine)});
  } else {
    items.push_back({kMarkerItem, markerText(a.MarkerMode)});
    if (externalScan(ws)) {
      items.push_back(numberFirst(kExternalIntervalItem, a.ScanInterval, " sec between scans"));
      items.push_back(numberFirst(kSecondsPerScanItem, a.ScanSeconds, " sec/scan"));
    }
  }
  return items;
}

// A whole number typed after the answer marker (rounded, halves to even); one beyond 32 bits is
// in no range.
int32_t readWholeNumber(Platform& p) {
  int32_t value = kNoAnswer;
  if (roundToInt32(numericInput(p, ""), value) != kNoError) return kNoAnswer;
  return value;
}

// Asks on line 1 until an answer from low to high is typed.
int32_t askInRange(Platform& p, const std::string& prompt, int32_t low, int32_t high) {
  int32_t value = kNoAnswer;
  while (value < low || value > high) {
    ClearLine(p, 1);
    printText(p.screen, prompt);
    value = readWholeNumber(p);
  }
  return value;
}

void askDestination(Workspace& ws, Platform& p) {
  const AcquisitionSettings& a = ws.Acquisition;
  // Room after the destination for the sequential arrays and the marker arrays. Settings that
  // leave none offer array 0; " Acquire data" then refuses the run.
  const int limit = std::max(0, ws.MaxArray - a.SequentialArrays - markerArrayCount(a.MarkerMode));
  const std::string prompt =
      "Input the destination array number (0 -" + formatInteger(limit) + ") ";
  ws.Session.CurrentArray = static_cast<int16_t>(askInRange(p, prompt, 0, limit));
}

void askArraySize(Workspace& ws, Platform& p) {
  const int32_t points = askInRange(p, "Enter the number of points ", 2, int32_t{ws.MaxPoint} + 1);
  ws.ArrayHeaders[ws.Session.CurrentArray].lastPoint = static_cast<int16_t>(points - 1);
}

void askSecondsPerScan(Workspace& ws, Platform& p) {
  // At least a second: a present-day machine measures a minimum scan time of 0.
  const float minimum =
      std::max(1.0f, static_cast<float>(ws.ArrayHeaders[ws.Session.CurrentArray].lastPoint) *
                         ws.Session.MinScanTime * 0.001f);
  const std::string prompt =
      "Enter the time per scan in seconds (" + formatSingle(minimum) + "-32767) ";
  int32_t seconds = 0;
  while (static_cast<float>(seconds) < minimum || seconds > 32767) {
    ClearLine(p, 1);
    printText(p.screen, prompt);
    seconds = readWholeNumber(p);
  }
  ws.Acquisition.ScanSeconds = static_cast<int16_t>(seconds);
}

void askPointTime(Workspace& ws, Platform& p) {
  int16_t code = 0;
  while (code < 2 || code > 32750) {
    ClearLine(p, 1);
    printText(p.screen, "Enter time per point (rounds to nearest 50 usec) ");
    const double microseconds = numericInput(p, "");
    if (roundToInt16(microseconds / 50.0, code) != kNoError) code = 0;
  }
  ws.Acquisition.PointTimeCode = code;
}

// Lines 4 (the timer's point clock) and 5 (the g-marker) carry the board's own signals.
void askSenseLine(Workspace& ws, Platform& p) {
  int32_t line = 0;
  while (line < 2 || line > 15 || line == 4 || line == 5) {
    ClearLine(p, 1);
    printText(p.screen, "Enter the digital line to sense (2-15, not 4 or 5) ");
    line = readWholeNumber(p);
  }
  ws.Acquisition.SenseLine = static_cast<int16_t>(line);
}

void askInterval(Workspace& ws, Platform& p) {
  ws.Acquisition.ScanInterval = static_cast<int16_t>(
      askInRange(p, "Enter the time to wait between scan in seconds (0-3599) ", 0, 3599));
}

}  // namespace

int lastAcquisitionItem(const Workspace& ws) {
  if (fastScan(ws)) return kSenseLineItem;
  return externalScan(ws) ? kSecondsPerScanItem : kMarkerItem;
}

void drawAcquisitionMenu(Workspace& ws, Platform& p) {
  const AcquisitionSettings& a = ws.Acquisition;
  std::string title = "DATA ACQUISITION MENU  Spectrometer is ";
  title += fastScan(ws) ? " Fast scan" : familyText(a.SpectrometerFamily);
  if (a.SequentialArrays != 0)
    title += " in " + formatInteger(a.SequentialArrays + 1) + " sequential arrays.";
  drawMenu(p, title, menuItems(ws));
  if (a.AcqState == kAcqPaused) {
    ignoreError(locate(p.screen, 6, 51));  // within the text window
    printText(p.screen, formatInteger(a.NumScans - a.ResumeScan) + " scans left");
  }
}

void runAcquisitionItem(Workspace& ws, Platform& p, int item) {
  AcquisitionSettings& a = ws.Acquisition;
  switch (item) {
    case kAcquireItem:
      acquireData(ws, p);
      // What was recorded, with the cursors drawn afresh over it.
      if (ws.Session.RedrawPending) refreshDisplay(ws, p);
      return;
    case kAcquisitionCommentsItem:
      parameterMenu(ws, p, false);
      return;
    case kSaveToDiskItem:
      fileMenu(ws, p);
      return;
    case kDestinationItem:
      askDestination(ws, p);
      return;
    case kScansItem:
      a.NumScans =
          static_cast<int16_t>(askInRange(p, "Enter the number of scans (1-32767) ", 1, 32767));
      return;
    case kDisplayPlotItem:
      a.DisplayDuringScan = static_cast<int16_t>((a.DisplayDuringScan + 1) % 3);
      return;
    case kArraySizeItem:
      askArraySize(ws, p);
      return;
    default:
      break;
  }
  if (fastScan(ws)) {
    switch (item) {
      case kFastIntervalItem:
        askInterval(ws, p);
        break;
      case kPointTimeItem:
        askPointTime(ws, p);
        break;
      case kSendTriggerItem:
        a.SendTrigger = a.SendTrigger ? 0 : 1;
        break;
      case kSenseTriggerItem:
        a.SenseTrigger = a.SenseTrigger ? 0 : 2;
        break;
      case kSenseLineItem:
        askSenseLine(ws, p);
        break;
      default:
        break;
    }
    return;
  }
  if (item == kMarkerItem) {
    a.MarkerMode = static_cast<int16_t>(a.MarkerMode >= 24 ? 0 : a.MarkerMode + 8);
  } else if (externalScan(ws) && item == kExternalIntervalItem) {
    askInterval(ws, p);
  } else if (externalScan(ws) && item == kSecondsPerScanItem) {
    askSecondsPerScan(ws, p);
  }
}

void acquisitionMenu(Workspace& ws, Platform& p) {
  int current = kAcquireItem;
  while (current != kAcquisitionExitItem) {
    drawAcquisitionMenu(ws, p);
    SelectItem(ws, p, kAcquisitionExitItem, lastAcquisitionItem(ws), current);
    runAcquisitionItem(ws, p, current);
    if (current < kAcquisitionExitItem) current = kAcquireItem;
  }
}

}  // namespace tavi
