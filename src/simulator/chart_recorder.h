#pragma once
// The spectrometer's chart recorder: an X-Y recorder whose pen follows analogue output 0 of
// card 1 and whose X follows analogue output 1 (during a Varian internal scan, the
// spectrometer's own sweep, as its recorder is wired there). It keeps the pen's path and can
// draw it on chart paper as a PNG picture.
#include <cstdint>
#include <string>
#include <vector>

namespace tavi {

struct ChartPoint {
  int64_t time_ns;
  float x_volts;  // -10 .. +10
  float y_volts;  // -10 .. +10
};

struct ChartRecorder {
  static constexpr size_t kMaxPoints = 1'000'000;  // older halves are dropped beyond this
  std::vector<ChartPoint> path;
  size_t dropped = 0;  // points dropped to keep the path bounded
};

// The pen moved to (x, y); repeated positions are not stored twice.
void recorderMoveTo(ChartRecorder& r, int64_t now_ns, float x_volts, float y_volts);
void clearRecorder(ChartRecorder& r);
// Draws the path on a grid of 1 V squares; 0 or 75 when the file cannot be written.
int writeChartPng(const ChartRecorder& r, const std::string& host_path, int width_px = 1000,
                  int height_px = 700);

}  // namespace tavi
