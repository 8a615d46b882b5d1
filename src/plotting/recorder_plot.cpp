#include "plotting/recorder_plot.h"

#include <algorithm>
#include <vector>

#include "board/board.h"
#include "board/families.h"
#include "core/error_report.h"
#include "core/menu_bar.h"
#include "display/display.h"
#include "platform/clock/clock.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

constexpr uint8_t kCtrlX = 24;
constexpr float kCodesPerVolt = 204.8f;  // 2048 codes for 10 V
constexpr int kPointClockOnBit3 = 4;     // averagedConversion flags: the spectrometer's clock

float penVolts(int16_t sample) { return static_cast<float>(sample) / kCodesPerVolt; }

const std::vector<KeyHelp> kRecorderKeys = {
    {"Ctrl-X", "abort the plot (also while it waits for the spectrometer's scan)"},
};

// The pen's progress in the window's panel.
void showPenAt(Platform& p, int i, int n, const char* state) {
  showPlotProgress(p, PlotProgress{true, i, n + 1, state, "points drawn"});
}

// A key read without waiting: true for Ctrl-X; any other key is dropped.
bool ctrlXPressed(Platform& p) {
  const KeyPress key = p.keys.poll(KeyWait::kBackground);
  return key.kind == KeyPress::kCharacter && key.code == kCtrlX;
}

void keyHitDuringPlot(Workspace& ws, Platform& p) {
  printText(p.screen, "Key hit during plot");
  printLineEnd(p.screen);
  PauseForEnter(ws, p);
}

void penDelay(Platform& p, int64_t units) { busyWait(p.clock, units * kPenDelayUnitNs); }

// Pen and X point by point; both outputs back to 0 V and the scan control up, aborted or not.
void brukerPoints(Workspace& ws, Platform& p, int array, int n) {
  BoardState& b = ws.Board;
  p.keys.poll(KeyWait::kDiscard);  // a key typed before the plot is dropped
  bool aborted = false;
  float previous = 0;
  for (int i = 0; i <= n; ++i) {
    const int16_t sample = ws.sample(array, i);
    setAnalogOutput(p, b, 1, 0, penVolts(sample));
    // A one-point array has no ramp: its X stays at 0 V.
    setAnalogOutput(p, b, 1, 1, n != 0 ? static_cast<float>(i) / static_cast<float>(n) * 10 : 0.0f);
    if (sample >= previous) penDelay(p, static_cast<int64_t>(sample - previous + 1));
    penDelay(p, kPenSettlingUnits);
    previous = sample;
    showPenAt(p, i + 1, n, "the pen draws");
    if (ctrlXPressed(p)) {
      aborted = true;
      break;
    }
  }
  if (aborted) keyHitDuringPlot(ws, p);
  setScanControl(p, b, 1);
  waitSeconds(p, 1);  // the pen's return; a key here changes nothing
  setAnalogOutput(p, b, 1, 0, 0.0f);
  setAnalogOutput(p, b, 1, 1, 0.0f);
}

// The pen only, one point a period of the spectrometer's point clock; the outputs stay.
void varianPoints(Workspace& ws, Platform& p, int array, int n) {
  BoardState& b = ws.Board;
  p.keys.poll(KeyWait::kDiscard);
  for (int i = 0; i <= n; ++i) {
    int16_t average = 0, gMarker = 0, fieldMarker = 0;
    int error = 0;
    averagedConversion(p, b, kPointClockOnBit3, 0, average, gMarker, fieldMarker, error);
    // A point clock that stopped: the plot cannot go on.
    if (reportIfFailed(ws, p, error)) return;
    setAnalogOutput(p, b, 1, 0, penVolts(ws.sample(array, i)));
    showPenAt(p, i + 1, n, "the pen follows the spectrometer's scan");
    if (ctrlXPressed(p)) {
      keyHitDuringPlot(ws, p);
      return;
    }
  }
}

void plotOnRecorder(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  BoardState& b = ws.Board;
  const int family = ws.Acquisition.SpectrometerFamily;
  const bool bruker = family == kBruker;

  clearTextWindow(s);
  const int16_t array = AskDestinationArray(ws, p);
  ws.Session.CurrentArray = array;
  clearTextWindow(s);
  printText(s, "Plotting data in array ");
  printInteger(s, array);
  printText(s, " to ");
  printText(s, bruker ? "Bruker" : "Varian");
  printLineEnd(s);
  printText(s, "Hit CTRL-X to abort");
  printLineEnd(s);
  setAnalogOutput(p, b, 1, 1, penVolts(ws.sample(array, 0)));

  BoardWaitOutcome outcome = kWaitNone;
  int error = 0;
  if (bruker) {
    // The scan control up for a second, the pen to 0 V for three, then down: the recorder's
    // arm goes to its start.
    setScanControl(p, b, 1);
    outcome = waitSeconds(p, 1);
    if (outcome == kWaitNone) {
      setAnalogOutput(p, b, 1, 0, 0.0f);
      outcome = waitSeconds(p, 3);
      if (outcome == kWaitNone) setScanControl(p, b, 0);
    }
  } else {
    showPlotProgress(p, PlotProgress{true, 0, ws.ArrayHeaders[array].lastPoint + 1,
                                     "waiting for the spectrometer's scan to start",
                                     "points drawn"});
    outcome = waitForSpectrometer(p, b, family, error);
  }
  // No scan start within the wait's limit: reported as the device time-out it is.
  if (reportIfFailed(ws, p, error)) return;
  if (outcome != kWaitNone) {
    const BorrowedScreen borrowed(ws, p);
    clearScreen(s);
    printText(s, "ABORTING PLOT - CTRL-X hit during plot");
    printLineEnd(s);
    PauseForEnter(ws, p);
    return;
  }

  const int n = std::clamp<int>(ws.ArrayHeaders[array].lastPoint, 0, ws.MaxPoint);
  if (bruker)
    brukerPoints(ws, p, array, n);
  else
    varianPoints(ws, p, array, n);
}

}  // namespace

void recorderPlot(Workspace& ws, Platform& p) {
  showContext(p, "Plotting on the chart recorder", kRecorderKeys);
  plotOnRecorder(ws, p);
  showPlotProgress(p, PlotProgress{});
  // However the plot ended, the paper now holds all the pen will draw of it.
  recorderDrawingFinished(p);
}

}  // namespace tavi
