#include "core/startup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/display_mode_switch.h"
#include "core/error_report.h"
#include "core/menu_bar.h"
#include "platform/text/numbers.h"
#include "rigs/recording_bus.h"
#include "rigs/test_platform.h"
#include "subsystems.h"

namespace tavi {
namespace {

TEST(DisplayAdapter, TableForEachAdapter) {
  struct Case {
    Adapter adapter;
    const char* script;
    int16_t mode, maxColour, fontHeight, textWindowBottom, plotTop, plotBottom, plotHeight;
    const char* says;
  };
  const Case cases[] = {
      {Adapter::kVga, "line", 12, 15, 16, 95, 100, 470, 370, "Display adapter is VGA."},
      {Adapter::kEga, "line 3\nline", 9, 15, 14, 83, 89, 345, 256, "EGA in EGA resolution mode with 256K."},
      {Adapter::kEga64, "line 1\nline", 9, 3, 14, 83, 89, 345, 256, "EGA in EGA resolution mode with 64K."},
      {Adapter::kEga64, "line 3\nline", 9, 15, 14, 83, 89, 345, 256, "with 256K."},
      {Adapter::kCga, "line", 2, 1, 8, 47, 50, 198, 148, "Display adapter is CGA."},
  };
  for (const Case& c : cases) {
    TestPlatform t(c.script, c.adapter);
    Workspace ws;
    ASSERT_TRUE(setUpDisplayAdapter(ws, t.p()));
    EXPECT_EQ(ws.DisplayMode.ScreenMode, c.mode) << c.says;
    EXPECT_EQ(ws.DisplayMode.MaxColour, c.maxColour) << c.says;
    EXPECT_EQ(ws.DisplayMode.FontHeight, c.fontHeight) << c.says;
    EXPECT_EQ(ws.DisplayMode.TextWindowBottom, c.textWindowBottom) << c.says;
    EXPECT_EQ(ws.DisplayMode.PlotTop, c.plotTop) << c.says;
    EXPECT_EQ(ws.DisplayMode.PlotBottom, c.plotBottom) << c.says;
    EXPECT_EQ(ws.DisplayMode.PlotHeight, c.plotHeight) << c.says;
    EXPECT_TRUE(screenShows(t.screen, c.says)) << c.says;
    EXPECT_TRUE(t.keys->finished()) << c.says;
  }
}

TEST(DisplayAdapter, EgaGuessesItsMemory) {
  TestPlatform big("line 3\nline", Adapter::kEga);
  Workspace ws;
  setUpDisplayAdapter(ws, big.p());
  EXPECT_TRUE(screenShows(big.screen, "Tavi thinks your EGA adapter has 256k"));
  TestPlatform small("line 3\nline", Adapter::kEga64);
  setUpDisplayAdapter(ws, small.p());
  EXPECT_TRUE(screenShows(small.screen, "Tavi thinks your EGA adapter has 64k"));
  EXPECT_TRUE(screenShows(small.screen, "Enter 1 if 64K EGA adapter or 3 if 256K EGA adapter     ? 3"));
}

TEST(DisplayAdapter, TextColourOfA256kEgaOutlivesTheModeSwitch) {
  TestPlatform t("line 3\nline", Adapter::kEga);
  Workspace ws;
  ASSERT_TRUE(setUpDisplayAdapter(ws, t.p()));
  enterDisplayMode(ws, t.p());
  EXPECT_EQ(t.screen.foreground, 7);
  EXPECT_EQ(t.screen.background, 0);
  TestPlatform vga("line");
  Workspace other;
  ASSERT_TRUE(setUpDisplayAdapter(other, vga.p()));
  enterDisplayMode(other, vga.p());
  EXPECT_EQ(vga.screen.foreground, 15);
}

TEST(DisplayAdapter, NoGraphicsEndsTheProgram) {
  TestPlatform t("", Adapter::kNone);
  Workspace ws;
  EXPECT_FALSE(setUpDisplayAdapter(ws, t.p()));
  EXPECT_EQ(t.row(1), "Cannot use this program without at least a CGA adapter.");
}

TEST(SpeedCalibration, TwoSecondsEvenAcrossMidnight) {
  for (const char* start : {"06-15-2026 10:00:00", "06-15-2026 23:59:59"}) {
    TestPlatform t("", Adapter::kVga, start);
    const int64_t before = t.clock.elapsedNs();
    const float count = calibrateSpeed(t.p());
    const double seconds = (t.clock.elapsedNs() - before) / 1e9;
    EXPECT_GE(seconds, 1.99) << start;
    EXPECT_LT(seconds, 2.1) << start;
    EXPECT_GT(count, 1000) << start;
  }
}

TEST(SpeedCalibration, MinimumScanTime) {
  EXPECT_EQ(formatSingle(minimumScanTime(1000, 999)), " 3.996 ");
  EXPECT_EQ(minimumScanTime(7200, 999), 0.0f);  // R = 0.5 rounds to the even 0
  EXPECT_EQ(minimumScanTime(1e6f, 8191), 0.0f);
  EXPECT_EQ(formatSingle(minimumScanTime(2400, 1023)), " 2.046 ");  // R = 1.5 rounds to 2
}

TEST(Session, HoursAcrossMidnight) {
  EXPECT_EQ(sessionHours(23.5f * 3600, 0.5f * 3600), 1.0f);
  EXPECT_EQ(sessionHours(3600, 5400), 0.5f);
}

// The array-size screen in mode 12 with a calibration count of 1000 (R = 4).
void runArraySizeScreenOnVga(Workspace& ws, TestPlatform& t) {
  classifyDisplayMode(ws, 13);
  enterDisplayMode(ws, t.p());
  BuildHighlightBox(ws, t.p());
  ws.Session.SpeedCount = 1000;
  runArraySizeScreen(ws, t.p());
}

TEST(ArraySizeScreen, ToggleAndSizes) {
  struct Case {
    const char* script;
    int16_t family, maxPoint, maxArray;
  };
  const Case cases[] = {
      {"keys Left Enter", 0, 999, 31},                       // straight on: 1000 points, 32 arrays
      {"keys Enter Left Enter", 2, 1023, 31},                // one toggle: Bruker
      {"keys Enter Enter Left Enter", 4, 999, 31},           // two: Varian internal scan
      {"keys Enter Down Down Enter Up Up Enter", 2, 8191, 3},  // Bruker, 8192
      {"keys Down Down Down Enter Up Up Up Left Enter", 0, 4999, 5},
      {"keys Home Left Enter", 0, 999, 31},                  // Home changes nothing here
  };
  for (const Case& c : cases) {
    TestPlatform t(c.script);
    Workspace ws;
    runArraySizeScreenOnVga(ws, t);
    EXPECT_EQ(ws.Acquisition.SpectrometerFamily, c.family) << c.script;
    EXPECT_EQ(ws.MaxPoint, c.maxPoint) << c.script;
    EXPECT_EQ(ws.MaxArray, c.maxArray) << c.script;
  }
}

TEST(ArraySizeScreen, Texts) {
  TestPlatform t("dump\nkeys Enter\ndump\nkeys Left Enter");
  Workspace ws;
  runArraySizeScreenOnVga(ws, t);
  const std::string d = t.dumps.str();
  EXPECT_NE(d.find("Maximum array size =  1000  with  32  arrays. Minimum scan time is  3.996"),
            std::string::npos) << d;
  EXPECT_NE(d.find("\n CONTINUE ON              Varian                   1000\n"), std::string::npos) << d;
  EXPECT_NE(d.find("\n 1111                     1250                     1428\n"), std::string::npos) << d;
  EXPECT_NE(d.find("\n CONTINUE ON              Bruker                   1024\n"), std::string::npos) << d;
  EXPECT_NE(d.find("\n 2048                     4096                     8192\n"), std::string::npos) << d;
  EXPECT_NE(d.find("\n 3333                     5000\n"), std::string::npos) << d;
  EXPECT_NE(d.find("Maximum array size =  1024  with  32  arrays. Minimum scan time is  4.092"),
            std::string::npos) << d;
}

TEST(ReportError, MessagesAndRepeats) {
  TestPlatform t("line\nline\nline\nkeys Ctrl-E");
  Workspace ws;
  ignoreError(setScreenMode(t.screen, 12));
  ReportError(ws, t.p(), 53);
  ReportError(ws, t.p(), 53);  // reported in full again
  ReportError(ws, t.p(), 5);
  ReportError(ws, t.p(), 5);   // repeated: no pause, reads a key without waiting
  EXPECT_EQ(ws.Session.LastError, 5);
  EXPECT_EQ(t.row(1), "Either no .FLS or no .ASC files on this disk.");
  EXPECT_EQ(t.row(2), " Hit ENTER to continue.Either no .FLS or no .ASC files on this disk.");
  EXPECT_EQ(t.row(3), " Hit ENTER to continue.Error  5");
  EXPECT_EQ(t.row(4), " Hit ENTER to continue.Repeated error  5");
}

TEST(ReportError, CtrlESilencesTheRepeats) {
  TestPlatform t("line\nsleep 1\nkeys Ctrl-E");
  Workspace ws;
  ignoreError(setScreenMode(t.screen, 12));
  ReportError(ws, t.p(), 5);
  t.clock.advance(2'000'000'000);
  ReportError(ws, t.p(), 5);  // no key yet
  t.clock.advance(1'000'000'000);
  ReportError(ws, t.p(), 5);  // reads the Ctrl-E the operator pressed
  ReportError(ws, t.p(), 5);  // silent from now on
  ReportError(ws, t.p(), 5);
  EXPECT_EQ(t.row(2), " Hit ENTER to continue.Repeated error  5 Repeated error  5");
  EXPECT_TRUE(t.keys->finished());
  // A different error is shown again and waits for Enter, which the script no longer has.
  EXPECT_THROW(ReportError(ws, t.p(), 53), HarnessEnd);
  EXPECT_TRUE(screenShows(t.screen, "Either no .FLS"));
}

TEST(ReportError, OverflowThroughOneHelper) {
  TestPlatform t("line");
  Workspace ws;
  ignoreError(setScreenMode(t.screen, 12));
  int16_t value = 7;
  EXPECT_FALSE(storeRounded(ws, t.p(), 32767.5, value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(ws.Session.LastError, 6);
  EXPECT_TRUE(storeRounded(ws, t.p(), -32768.4, value));
  EXPECT_EQ(value, -32768);
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

TEST(StartupSteps, BoardThenDisplay) {
  for (int16_t family : {kVarianExternal, kBruker}) {
    TestPlatform t("");
    RecordingBus bus(t.clock);
    Platform p{t.screen, *t.keys, t.clock, bus, *t.files, *t.serial};
    Workspace ws;
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, p);
    ws.Acquisition.SpectrometerFamily = family;
    initialiseWorkspace(ws, "x");
    attachSubsystems(ws);
    ASSERT_EQ(ws.StartupSteps.size(), 2u);
    EXPECT_EQ(ws.DisplayAction, nullptr);  // Home does nothing before the display's step
    ws.StartupSteps[0](ws, p);
    const std::vector<PortAccess> writes = bus.writes();
    auto zeroVolts = [&](uint16_t dataPort) {
      for (size_t i = 0; i + 1 < writes.size(); ++i)
        if (writes[i].port == dataPort && writes[i].value == 0x00 && writes[i + 1].port == dataPort + 1 &&
            writes[i + 1].value == 0x08)
          return true;
      return false;
    };
    EXPECT_TRUE(zeroVolts(0x32E2)) << "card 1";
    EXPECT_TRUE(zeroVolts(0x36E2)) << "card 2";
    const bool scanControl = std::any_of(writes.begin(), writes.end(), [](const PortAccess& a) {
      return a.port == 0x22E2;  // the digital outputs: only the Bruker family raises scan control
    });
    EXPECT_EQ(scanControl, family == kBruker);
    ws.StartupSteps[1](ws, p);
    EXPECT_NE(ws.DisplayAction, nullptr);
    EXPECT_NE(ws.MainLoopRefresh, nullptr);
  }
}

}  // namespace
}  // namespace tavi
