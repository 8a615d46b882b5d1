#include "acquisition/late_point_advice.h"

#include <cstdio>
#include <string>

#include "platform/screen/screen.h"

namespace tavi {
namespace {

constexpr int kAdviceLine = 6;
constexpr int kAdviceColumn = 19;  // past " Sense line 15 ", the longest item on the line
constexpr const char* kAdvice = "Late points: try a longer time per point, or --fast-scan-cpu";

std::string counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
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
  const char* real_time = !b.realTimeScans ? "off" : b.realTime.refused ? "refused" : "on";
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
