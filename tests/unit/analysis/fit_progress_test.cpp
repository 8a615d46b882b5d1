// A fit watched from the keyboard: the side panel and the web view's context say its iteration
// and residual while it runs, Ctrl-X stops it, and whatever leaves the key poll (a closed
// window) stops the fit and waits for it before going on. The dialogue's Ctrl-X on a fit made
// long by the size of its pattern.
#include "analysis/fit_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "analysis/analysis_menu.h"
#include "core/menu_bar.h"
#include "platform/headless/scripted_keys.h"
#include "platform/snapshots/snapshots.h"
#include "platform/status/status.h"
#include "rigs/manipulation_fixture.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

struct Closed {};

// The operator's keys while a fit runs: nothing for a while, then Ctrl-X, or a close (thrown,
// as the window's poll throws it); what the panel and the web view showed is noted first.
struct WatchingKeys : KeySource {
  Platform* p = nullptr;
  int polls = 0;
  bool close = false;
  std::string panel, published;
  KeyPress poll(KeyWait) override {
    if (++polls < 60) return {};
    panel = p->status->context;
    {
      const std::lock_guard lock(p->snapshots->lock);
      published = p->snapshots->current.acquisition.context;
    }
    if (close) throw Closed{};
    return KeyPress::character(24);
  }
};

struct WatchRig {
  ManipulationFixture f;
  WatchingKeys keys;
  StatusRecord status;
  Snapshots snapshots;
  Platform platform;
  WatchRig()
      : platform{f.t.screen, keys, f.t.clock, f.t.ports, *f.t.files, *f.t.serial, &status, &snapshots} {
    keys.p = &platform;
    showContext(platform, "EPR ANALYSIS MENU", {});
  }
};

// A fit that reports iteration 7 and waits to be stopped, as a long fit would.
void stalledFit(FitControl& c, std::atomic<bool>& ended) {
  c.iteration.store(7);
  c.residualRms.store(12.345);
  while (!c.stop.load()) std::this_thread::yield();
  ended.store(true);
}

TEST(FitProgress, ShowsTheIterationAndStopsOnCtrlX) {
  WatchRig rig;
  FitControl control;
  std::atomic<bool> ended{false};
  runWatchedFit(rig.f.ws, rig.platform, control, [&](FitControl& c) { stalledFit(c, ended); });
  EXPECT_TRUE(ended.load());
  EXPECT_EQ(rig.keys.panel, "Fitting: iteration 7, residual 12.35");
  EXPECT_EQ(rig.keys.published, "Fitting: iteration 7, residual 12.35");
  // The menu's context is back once the fit is over.
  EXPECT_EQ(rig.status.context, "EPR ANALYSIS MENU");
}

TEST(FitProgress, AClosedWindowStopsTheFitFirst) {
  WatchRig rig;
  rig.keys.close = true;
  FitControl control;
  std::atomic<bool> ended{false};
  EXPECT_THROW(
      runWatchedFit(rig.f.ws, rig.platform, control, [&](FitControl& c) { stalledFit(c, ended); }),
      Closed);
  EXPECT_TRUE(ended.load());  // the fit's thread has ended before the close went on
}

// A hyperfine pattern of 85 x 85 lines (two groups of twelve spin-7/2 nuclei) over 1000 points,
// a fit of minutes: Ctrl-X after the last question stops it; the report says so and the arrays
// asked for the curve and the residual keep what they held.
TEST(FitProgress, CtrlXStopsALargeHyperfineFit) {
  ManipulationFixture f(
      "keys Right Enter\n"
      "line 0\n"
      "line 2\n"
      "line 12\n"
      "line 3.5\n"
      "line 0.5\n"
      "line 12\n"
      "line 3.5\n"
      "line 0.3\n"
      "wait Line shape: 1 Lorentzian, 2 Gaussian, 3 pseudo-Voigt \n"
      "wait The pattern has 7225 lines; a fit over 1000 points takes at most 12000\n"
      "line 3\n"
      "line 1\n"
      "line 2\n"
      "keys Ctrl-X\n"
      "wait Fit stopped: nothing is stored.\n");
  const ArrayHeader h = synthetic::headerOf(3400, 100, 1000, 9.5);
  const synthetic::Spectrum s =
      synthetic::spectrum(h, {{LineShape::gaussian, 3400, 20, 4e5, 0}}, 5, 3);
  f.ws.ArrayHeaders[0] = s.header;
  for (int i = 0; i < 1000; ++i) f.ws.sample(0, i) = s.samples[i];
  const std::vector<int16_t> zero = f.samples(0, 0, 999), one = f.samples(1, 0, 999),
                             two = f.samples(2, 0, 999);
  BuildHighlightBox(f.ws, f.p());
  try {
    analysisMenu(f.ws, f.p());
  } catch (const HarnessEnd&) {
  }
  EXPECT_TRUE(f.shows("Fit stopped: nothing is stored.")) << f.screenText();
  EXPECT_EQ(f.samples(0, 0, 999), zero);
  EXPECT_EQ(f.samples(1, 0, 999), one);
  EXPECT_EQ(f.samples(2, 0, 999), two);
}

}  // namespace
}  // namespace tavi
