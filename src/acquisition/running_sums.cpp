#include "acquisition/running_sums.h"

#include "board/board.h"
#include "core/menu_bar.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {

void prepareRunningSums(Workspace& ws) {
  AcquisitionSettings& a = ws.Acquisition;
  const int k = ws.Session.CurrentArray;
  const int n = ws.ArrayHeaders[k].lastPoint;
  if (a.AcqState == kAcqPaused) {
    // The product is formed exactly and then kept in single precision, like every sum.
    for (int i = 0; i <= n; ++i)
      ws.RunningSums[i] = static_cast<float>(int32_t{ws.sample(k, i)} * int32_t{a.ResumeScan});
  } else {
    a.ResumeScan = 0;
    a.KeptScans = {};  // a fresh run keeps its scans in a file of its own
    for (int i = 0; i <= n; ++i) ws.RunningSums[i] = 0.0f;
  }
  a.AcqState = kAcqRunning;
}

int16_t averageOfSum(float sum, int scans) {
  float average = sum / static_cast<float>(scans);
  if (average > 32767.0f) average = 32767.0f;
  if (average < -32767.0f) average = -32767.0f;
  return static_cast<int16_t>(roundHalfEven(average));
}

std::vector<int16_t> runningAverage(const Workspace& ws, int points, int scans, bool fast) {
  std::vector<int16_t> average(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) {
    const float sum = fast ? ws.RunningSums[i] + static_cast<float>(readPointTotal(ws.Board, i))
                           : ws.RunningSums[i];
    average[i] = averageOfSum(sum, scans);
  }
  return average;
}

int markerArrayCount(int16_t markerMode) {
  if (markerMode == 8) return 1;
  if (markerMode == 16 || markerMode == 24) return 2;
  return 0;
}

void showSequenceArray(Workspace& ws, Platform& p) {
  const AcquisitionSettings& a = ws.Acquisition;
  if (a.SequentialArrays <= 0) return;
  ClearLine(p, 5);
  printText(p.screen, "Sequential arrays: array" + formatInteger(ws.Session.CurrentArray) + "is" +
                          formatInteger(a.SequenceArray + 1) + "of" +
                          formatInteger(a.SequentialArrays + 1));
}

void refuseRun(Workspace& ws, Platform& p, const char* reason) {
  ClearLine(p, 1);
  printText(p.screen, reason);
  PauseForEnter(ws, p);
}

}  // namespace tavi
