// How many solver threads a fit takes: by the work of one evaluation of its model, within the
// CPUs and the limit a caller that runs fits side by side sets.
#include <algorithm>
#include <atomic>
#include <thread>

#include "analysis/fit.h"

namespace tavi {
namespace {

// Line terms of one evaluation (points x lines) that pay for a thread of their own: below it
// waking the solver's threads costs more than the evaluation takes (measured by the fit timing
// benchmark's crossover).
constexpr double kWorkPerThread = 5e4;

std::atomic<int> mostThreads{0};

}  // namespace

void limitFitThreads(int most) { mostThreads.store(std::max(0, most)); }

int fitThreadsFor(double work) {
  int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (const int most = mostThreads.load(); most > 0) cpus = std::min(cpus, most);
  return std::clamp(static_cast<int>(work / kWorkPerThread), 1, cpus);
}

}  // namespace tavi
