#include "core/workspace.h"

#include <cmath>

#include "platform/text/numbers.h"

namespace tavi {

int16_t maxArrayFor(int16_t maxPoint) {
  return static_cast<int16_t>(std::floor(32768.0 / (static_cast<double>(maxPoint) + 1.0) - 1.0));
}

int16_t startupColour(int k) {
  if (k <= 12) return static_cast<int16_t>(k + 3);
  if (k <= 26) return static_cast<int16_t>(k - 11);
  return static_cast<int16_t>(k - 25);
}

void initialiseWorkspace(Workspace& ws, const std::string& userName) {
  const size_t points = static_cast<size_t>(ws.MaxPoint) + 1;
  const size_t arrays = static_cast<size_t>(ws.MaxArray) + 1;

  // Every table, zero or empty.
  ws.ArrayHeaders.assign(arrays, ArrayHeader{});
  ws.SpectrumData.assign(arrays * points, 0);
  ws.ScanSamples.assign(points, 0);
  ws.GMarkerSamples.assign(points, 0);
  ws.FieldMarkerSamples.assign(points, 0);
  ws.RunningSums.assign(points, 0.0f);
  ws.ArrayOnDisplay.assign(arrays, 0);
  ws.ArrayColour.assign(arrays, 0);

  for (ArrayHeader& h : ws.ArrayHeaders) {
    h.comment.assign("");
    h.cavity.assign("");
    h.user.assign(userName);
    h.lastPoint = ws.MaxPoint;  // every array starts full length
  }
  // Colours of the existing arrays only.
  for (size_t k = 0; k < arrays; ++k) ws.ArrayColour[k] = startupColour(static_cast<int>(k));

  // Every group back to its start-up values, but for what the start-up dialogue chose.
  const SessionSettings session = ws.Session;
  ws.Session = {.UserName = session.UserName,
                .SessionStart = session.SessionStart,
                .SpeedCount = session.SpeedCount,
                .MinScanTime = session.MinScanTime};
  ws.Display = {};
  ws.Display.ViewRight = ws.MaxPoint;
  ws.Display.RightCursor = ws.MaxPoint;
  ws.Acquisition = {.SpectrometerFamily = ws.Acquisition.SpectrometerFamily};
  // The minimum scan time of a fast machine is a few seconds at most; keep it in 16 bits. A
  // present-day machine measures 0, and a scan needs at least a second (the point clock's
  // counter 1 gets it as its count).
  AcquisitionSettings& a = ws.Acquisition;
  int16_t seconds = 0;
  a.ScanSeconds = roundToInt16(ws.Session.MinScanTime, seconds) == 0 ? seconds : int16_t{32767};
  if (a.ScanSeconds < 1) a.ScanSeconds = 1;
  a.AcqControlCode =
      static_cast<int16_t>(a.DisplayDuringScan + a.SpectrometerFamily + a.MarkerMode);
  ws.Files = {};
  ws.Plotting = {};
  ws.Analysis = {};
}

void MarkIfShown(Workspace& ws, int array) {
  if (array >= 0 && array < static_cast<int>(ws.ArrayOnDisplay.size()) && ws.ArrayOnDisplay[array] != 0)
    ws.Session.RedrawPending = 1;
}

}  // namespace tavi
