#include "core/workspace.h"

#include <cmath>

#include "platform/numbers.h"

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

  // 1. Every table, zero or empty.
  ws.ArrayHeaders.assign(arrays, ArrayHeader{});
  ws.SpectrumData.assign(arrays * points, 0);
  ws.ScanSamples.assign(points, 0);
  ws.GMarkerSamples.assign(points, 0);
  ws.FieldMarkerSamples.assign(points, 0);
  ws.RunningSums.assign(points, 0.0f);
  ws.ArrayOnDisplay.assign(arrays, 0);
  ws.ArrayColour.assign(arrays, 0);

  // 2. Headers.
  for (ArrayHeader& h : ws.ArrayHeaders) {
    h.comment.assign("");
    h.cavity.assign("");
    h.user.assign(userName);
  }

  // 3. Colours of the existing arrays only.
  for (size_t k = 0; k < arrays; ++k) ws.ArrayColour[k] = startupColour(static_cast<int>(k));

  // 4. Settings.
  ws.CurrentArray = 0;
  ws.RedrawPending = 0;
  ws.LastError = 32767;
  ws.ScanMode = 0;
  ws.SequentialArrays = 0;
  ws.ReadPath = "B:\\";
  ws.WritePath = "B:\\";

  ws.ViewLeft = 0;
  ws.ViewRight = ws.MaxPoint;
  ws.ViewTop = 2048;
  ws.ViewBottom = -2048;
  ws.LeftCursor = 0;
  ws.RightCursor = ws.MaxPoint;
  ws.TopCursor = 2048;
  ws.BottomCursor = -2048;
  ws.WorkingArray = 0;
  ws.StepPercent = 5;
  ws.LegendRow = 0;

  ws.NumScans = 1;
  // The minimum scan time of a fast machine is a few seconds at most; keep it in 16 bits.
  int16_t seconds = 0;
  ws.ScanSeconds = roundToInt16(ws.MinScanTime, seconds) == 0 ? seconds : int16_t{32767};
  ws.ScanInterval = 0;
  ws.DisplayDuringScan = 1;
  ws.MarkerMode = 0;
  ws.PointTimeCode = 2;
  ws.SendTrigger = 0;
  ws.SenseTrigger = 0;
  ws.SenseLine = 2;
  ws.AcqControlCode = static_cast<int16_t>(ws.DisplayDuringScan + ws.SpectrometerFamily + ws.MarkerMode);
  ws.ScanIndex = 0;
  ws.AcqState = 0;

  ws.PlotterType = 1;
  ws.PenCount = 2;
  ws.Paper = "8.5 X 11";
  ws.AxisLengthX = 8;
  ws.AxisLengthY = 6;
  ws.DrawAxes = "Y";
  ws.PlotParameters = "Y";
  ws.DataPen = 1;
  ws.AxesPen = 1;
  ws.YTicks = 3;
  ws.XTicks = 5;
  ws.XAxisLabel.clear();
  ws.YAxisLabel.clear();

  ws.SaveArray = 0;
  ws.FileKind = 0;
  ws.ListUsesReadPath = 0;

  // 5. Every array starts full length.
  for (ArrayHeader& h : ws.ArrayHeaders) h.lastPoint = ws.MaxPoint;
}

void MarkIfShown(Workspace& ws, int array) {
  if (array >= 0 && array < static_cast<int>(ws.ArrayOnDisplay.size()) && ws.ArrayOnDisplay[array] != 0)
    ws.RedrawPending = 1;
}

}  // namespace tavi
