// Cost of one read of the real clock, the step of the system's busy waits (the speed calibration
// counts them). The presenter the window registers should add next to nothing between pictures.
// And the monotonic read the fast scan makes at every point, to see when one came late.
#include <benchmark/benchmark.h>

#include "platform/clock/clock.h"
#include "platform/screen/presenter.h"

namespace {

struct NoPicture : tavi::Presenter {
  void present() override {}
};

void BM_RealClockRead(benchmark::State& state) {
  tavi::RealClock clock;
  NoPicture presenter;
  if (state.range(0)) clock.setPresenter(&presenter);
  for (auto _ : state) benchmark::DoNotOptimize(clock.secondsSinceMidnight());
}
BENCHMARK(BM_RealClockRead)->ArgName("presenter")->Arg(0)->Arg(1);

void BM_RealClockElapsedNs(benchmark::State& state) {
  tavi::RealClock clock;
  tavi::Clock& c = clock;  // through the interface, as the board reads it
  for (auto _ : state) benchmark::DoNotOptimize(c.elapsedNs());
}
BENCHMARK(BM_RealClockElapsedNs);

}  // namespace
