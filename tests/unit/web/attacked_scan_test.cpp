// A slow scan on the simulated spectrometer and the real clock, with the web view on and every
// kind of attack on it at once: the scan has no late point, and the view still answers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "acquisition/slow_scan_engine.h"
#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"
#include "platform/snapshots/snapshots.h"
#include "platform/status/status.h"
#include "rigs/web_attacks.h"
#include "simulator/simulated_hardware.h"
#include "web/web_view.h"

namespace tavi {
namespace {

// No key during the scan; Enter whenever the operator is waited for.
struct NoKeys : KeySource {
  KeyPress poll(KeyWait wait) override {
    return wait == KeyWait::kOperator ? KeyPress::character(kKeyEnter) : KeyPress{};
  }
};

TEST(WebViewUnderAttack, TheSlowScanHasNoLatePoint) {
  RealClock clock;
  SimulatedHardware card(clock);
  Screen screen = makeScreen(Adapter::kVga);
  NoKeys keys;
  FileSystem files;
  NoSerialPort serial;
  StatusRecord status;
  Snapshots snapshots;
  Platform p{screen, keys, clock, card, files, serial};
  p.status = &status;
  p.snapshots = &snapshots;
  Workspace ws;
  classifyDisplayMode(ws, 13);
  enterDisplayMode(ws, p);
  initialiseWorkspace(ws, "Attacked");
  ignoreError(setTextWindow(screen, 1, 6));
  std::string error;
  auto view = web::startWebView(snapshots, {}, error);
  ASSERT_TRUE(view) << error;
  const int port = web::webViewPort(*view);

  // Two scans of 64 points in 4 s each: a point every 62.5 ms, late past 94 ms (a busy computer
  // holds a thread up for longer than a few milliseconds now and then, web view or not).
  ws.ArrayHeaders[0].lastPoint = 63;
  ws.Acquisition.NumScans = 2;
  ws.Acquisition.ScanSeconds = 4;
  std::vector<std::unique_ptr<Attack>> attacks;
  int block = 0;
  for (const AttackPlan& plan : std::vector<AttackPlan>{
           {AttackKind::kSlowHeaders, 300, 30, 0},
           {AttackKind::kIdle, 500, 16, 0},
           {AttackKind::kKeepAlive, 100, 10, 0},
           {AttackKind::kHugeHeaders, 10, 1, 0},
           {AttackKind::kManyRanges, 10, 1, 0},
           {AttackKind::kLargeBody, 10, 1, 0}}) {
    AttackPlan spread = plan;
    spread.firstAddress = block;  // each kind from addresses of its own
    spread.nice = 10;             // clients are other programs, below the program's priority
    block += plan.addresses;
    attacks.push_back(std::make_unique<Attack>(port, spread));
  }
  slowScanEngine(ws, p);
  EXPECT_EQ(ws.Acquisition.LatePoints, 0);
  EXPECT_EQ(freshAnswer(port, getRequest(port, "/api/state"), 1.0).status, 200);
  for (auto& a : attacks) EXPECT_GT(a->stop().opened, 0);
}

}  // namespace
}  // namespace tavi
