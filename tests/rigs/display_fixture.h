#pragma once
// A workspace after start-up in one display mode, with the display's start-up step run, on the
// test platform's scripted keyboard.
#include <cmath>
#include <string>

#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "display/display.h"
#include "platform/screen/screen.h"
#include "rigs/test_platform.h"

namespace tavi {

inline int highestModeOf(Adapter adapter) {
  switch (adapter) {
    case Adapter::kCga: return 2;
    case Adapter::kEga: return 9;
    default: return 13;
  }
}

struct DisplayFixture {
  explicit DisplayFixture(const std::string& script = "", int16_t maxPoint = 999, Adapter adapter = Adapter::kVga)
      : t(script, adapter) {
    classifyDisplayMode(ws, highestModeOf(adapter));
    enterDisplayMode(ws, t.p());
    ws.MaxPoint = maxPoint;
    ws.MaxArray = maxArrayFor(maxPoint);
    initialiseWorkspace(ws, "Tester");
    setDisplayGeometry(ws, t.p());
    ignoreError(setTextWindow(t.screen, 1, 6));
  }
  Platform& p() { return t.p(); }
  uint8_t pixel(int x, int y) const { return t.screen.pixels[static_cast<size_t>(y) * t.screen.geometry.width + x]; }
  // Screen column of a point index and row of a sample value in the current view.
  int columnOf(double index) const {
    return kPlotLeft +
           static_cast<int>(std::nearbyint((index - ws.Display.ViewLeft) * kPlotWidth /
                                           (ws.Display.ViewRight - ws.Display.ViewLeft)));
  }
  int rowOf(double value) const {
    return ws.DisplayMode.PlotTop + static_cast<int>(std::nearbyint(
                                        (ws.Display.ViewTop - value) * ws.DisplayMode.PlotHeight /
                                        (ws.Display.ViewTop - ws.Display.ViewBottom)));
  }
  void fill(int k, int16_t (*f)(int)) {
    for (int i = 0; i <= ws.MaxPoint; ++i) ws.sample(k, i) = f(i);
  }

  TestPlatform t;
  Workspace ws;
};

}  // namespace tavi
