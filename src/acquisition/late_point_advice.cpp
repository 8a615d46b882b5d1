#include "acquisition/late_point_advice.h"

#include <cstdio>
#include <string>

#include "board/families.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

constexpr int kAdviceLine = 6;
constexpr int kAdviceColumn = 19;  // past " Sense line 15 ", the longest item on the line
constexpr const char* kAdvice = "Late points: try a longer time per point, or --fast-scan-cpu";

std::string counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

const char* realTimeOfRun(const BoardState& b) {
  return !b.realTimeScans ? "off" : b.realTime.refused ? "refused" : "on";
}

}  // namespace

int missedPointEdges(const BoardState& b, int count) {
  const int64_t period_ns = b.pointClockPeriodUs * 1000;
  if (period_ns <= 0) return 0;
  int missed = 0;
  for (int k = 1; k < count; ++k) {
    const int64_t gap_ns = b.edgeTimesNs[k] - b.edgeTimesNs[k - 1];
    const int64_t periods = (2 * gap_ns + period_ns) / (2 * period_ns);  // rounded
    if (periods > 1) missed += static_cast<int>(periods - 1);
  }
  return missed;
}

void showLatePointAdvice(Platform& p) {
  ignoreError(locate(p.screen, kAdviceLine, kAdviceColumn));
  printText(p.screen, kAdvice);
}

void reportLatePoints(const Workspace& ws) {
  const AcquisitionSettings& a = ws.Acquisition;
  const BoardState& b = ws.Board;
  const std::string cpu =
      b.fastScanCpu == kAnyCpu ? "any CPU"
      : b.fastScanCpuNotice.refused
          ? "CPU " + std::to_string(b.fastScanCpu) + " refused"
          : "CPU " + std::to_string(b.fastScanCpu);
  const char* real_time = realTimeOfRun(b);
  std::fprintf(stderr,
               "tavi: fast scan at %lld us a point: %s, %s of the point clock missed; %d of %d "
               "scans kept with late points\n"
               "tavi: what would help: a core of its own (--fast-scan-cpu N on a CPU kept free "
               "with isolcpus=N nohz_full=N; this run: %s), real-time scheduling allowed "
               "(CAP_SYS_NICE and CAP_IPC_LOCK, or rtprio and memlock limits; this run: %s), a "
               "longer time per point, a card with hardware timing\n",
               static_cast<long long>(b.pointClockPeriodUs),
               counted(a.LateTries, "late try", "late tries").c_str(),
               counted(a.MissedEdges, "edge", "edges").c_str(), a.KeptLateScans, a.NumScans,
               cpu.c_str(), real_time);
}

}  // namespace tavi

namespace tavi {

void reportSlowLatePoints(const Workspace& ws, int64_t periodNs) {
  const AcquisitionSettings& a = ws.Acquisition;
  const BoardState& b = ws.Board;
  const bool clocked = a.SpectrometerFamily != kVarianExternal;
  const char* mode = a.SpectrometerFamily == kBruker          ? "IBM/Bruker scan"
                     : a.SpectrometerFamily == kVarianInternal ? "Varian internal scan"
                                                               : "Varian external scan";
  char period[32] = "";
  if (periodNs > 0) std::snprintf(period, sizeof period, " at %.3g ms a point", periodNs / 1e6);
  std::string measured = counted(a.LatePoints, "late point", "late points") + " in the average";
  if (clocked)
    measured = counted(a.LateTries, "late scan", "late scans") + " measured again or kept; " +
               std::to_string(a.KeptLateScans) + " of " + std::to_string(a.NumScans) +
               " scans kept with late points (" + measured + ")";
  std::fprintf(stderr,
               "tavi: slow scan (%s%s): %s\n"
               "tavi: what would help: real-time scheduling allowed (CAP_SYS_NICE and "
               "CAP_IPC_LOCK, or rtprio and memlock limits; this run: %s), fewer programs "
               "running beside it, %s\n",
               mode, period, measured.c_str(), realTimeOfRun(b),
               clocked ? "a Comedi card whose conversions the spectrometer's point clock starts "
                         "([signal] point_clock_start in the wiring)"
                       : "a longer scan time, a Comedi card that times its conversions itself");
}

}  // namespace tavi
