// The DATA ACQUISITION MENU: its title and items per mode, the values after them, the scans
// left of a paused run, the last item of each mode, and every range question.
#include "acquisition/acquisition_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/running_sums.h"
#include "core/display_mode_switch.h"
#include "core/menu_bar.h"
#include "core/startup.h"
#include "platform/headless/key_script.h"
#include "rigs/test_platform.h"

namespace tavi {
namespace {

// A VGA workspace of 32 arrays of 1000 points in the given family and scan mode.
struct MenuFixture {
  // The script supplies the keys and answer lines that the menu reads. Family and scan mode are
  // assigned after initialiseWorkspace, so its starting values cannot overwrite the ones a test
  // asks for.
  explicit MenuFixture(const std::string& script = "", int16_t family = kVarianExternal,
                       int16_t scanMode = 0)
      : t(script) {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, t.p());
    BuildHighlightBox(ws, t.p());
    initialiseWorkspace(ws, "Tester");
    ws.Acquisition.SpectrometerFamily = family;
    ws.Acquisition.ScanMode = scanMode;
  }
  std::vector<std::string> rows() const {
    const std::vector<std::string> all = textRows(t.screen);
    return {all.begin(), all.begin() + 6};
  }
  TestPlatform t;
  Workspace ws;
};

// 39 characters including the closing blank. The fast scan's text brings a blank of its own, hence
// the two blanks before "Fast scan" in the expected titles.
const std::string kTitle = "DATA ACQUISITION MENU  Spectrometer is ";

TEST(AcquisitionMenu, TitleItemsAndValuesOfEachMode) {
  struct Case {
    int16_t family, scanMode;
    std::vector<std::string> rows;
  };
  // Three items share a row, their fields starting at offsets 0, 25 and 50, each with a leading
  // blank. These two rows read the same in the four cases below.
  const std::string common1 = " EXIT to MAIN MENU        Acquire data             Comments";
  const std::string common2 = " Save data to disk        Array =  0               Scans =  1";
  // The fast scan's title names the mode in place of the family, though its case is set to
  // kBruker. Empty strings stand for rows that must stay blank: two of the normal scans have no
  // item after the markers.
  const Case cases[] = {
      {kVarianExternal,
       0,
       {kTitle + "Varian - external scan", common1, common2,
        " Display/Plot on          Array size =  1000       EPR data only",
        " 0  sec between scans     1  sec/scan", ""}},
      {kBruker,
       0,
       {kTitle + "IBM/Bruker", common1, common2,
        " Display/Plot on          Array size =  1000       EPR data only", "", ""}},
      {kVarianInternal,
       0,
       {kTitle + "Varian - internal scan", common1, common2,
        " Display/Plot on          Array size =  1000       EPR data only", "", ""}},
      {kBruker,
       1,
       {kTitle + " Fast scan", common1, common2,
        " Display/Plot on          Array size =  1000       0  sec between scans",
        " 100  microseconds/point  Don't Send Trigger       Don't Sense", " Sense line  2"}},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that a row expected to be empty cannot hold text drawn by
    // the case before.
    MenuFixture f("", c.family, c.scanMode);
    drawAcquisitionMenu(f.ws, f.t.p());
    EXPECT_EQ(f.rows(), c.rows) << c.family << " " << c.scanMode;
  }
}

TEST(AcquisitionMenu, SettingsSequentialArraysAndTheScansLeftOfAPausedRun) {
  MenuFixture f("", kBruker, 1);
  AcquisitionSettings& a = f.ws.Acquisition;
  f.ws.Session.CurrentArray = 7;
  // lastPoint is an index, so the menu must show 511 + 1 = 512 points.
  f.ws.ArrayHeaders[7].lastPoint = 511;
  a.NumScans = 10;
  a.DisplayDuringScan = 2;
  a.ScanInterval = 3599;
  // The code counts steps of 50 microseconds: 32750 x 50 = 1637500, the number expected in the
  // fifth row.
  a.PointTimeCode = 32750;  // beyond 16 bits once in microseconds
  a.SendTrigger = 1;
  a.SenseTrigger = 2;
  a.SenseLine = 9;
  // Counts the arrays after the first one, so 2 gives "3  sequential arrays" in the title.
  a.SequentialArrays = 2;
  a.AcqState = kAcqPaused;
  // Index from 0 of the scan to measure next: scans 0 to 2 are done, which leaves 10 - 3 = 7. The
  // count is expected here with the state set to kAcqPaused.
  a.ResumeScan = 3;
  drawAcquisitionMenu(f.ws, f.t.p());
  EXPECT_EQ(f.rows(),
            (std::vector<std::string>{
                kTitle + " Fast scan in  3  sequential arrays.",
                " EXIT to MAIN MENU        Acquire data             Comments",
                " Save data to disk        Array =  7               Scans =  10",
                " Display/Plot aver.       Array size =  512        3599  sec between scans",
                // Item 13 at column 26 covers the end of a long item 12.
                " 1637500  microseconds/po Send Trigger             Sense",
                " Sense line  9                                     7  scans left"}));

  // A normal scan: the marker channels, and a title cut at column 80.
  a.ScanMode = 0;
  a.SpectrometerFamily = kVarianExternal;
  a.AcqState = kAcqRunning;
  a.PointTimeCode = 1000;
  const char* markers[] = {" EPR data only", " EPR + g-marker", " EPR + field marker",
                           " EPR + g,field markers"};
  // Marker modes are steps of 8, so mode / 8 picks the text: 16 / 8 = 2 gives the field marker.
  // Offset 50 is the third field of the row, where item 11 stands.
  for (int16_t mode : {0, 8, 16, 24}) {
    a.MarkerMode = mode;
    drawAcquisitionMenu(f.ws, f.t.p());
    EXPECT_EQ(f.rows()[3].substr(50), markers[mode / 8]);
  }
  // The visible text is 39 + 40 = 79 characters. Column 80 takes the blank before "arrays.", which
  // does not appear because the rows come without trailing blanks.
  EXPECT_EQ(f.rows()[0], kTitle + "Varian - external scan in  3  sequential");  // 80 columns
  // This row held the sense line and the scans left when the fast scan was drawn, so the redraw
  // must also erase rows it no longer uses.
  EXPECT_EQ(f.rows()[5], "");

  a.ScanMode = 1;
  drawAcquisitionMenu(f.ws, f.t.p());
  // 1000 x 50 = 50000. The whole item would take 26 characters, one more than its field, so the
  // next item covers the final "t".
  EXPECT_EQ(f.rows()[4].substr(0, 25), " 50000  microseconds/poin");
}

// Left twice from " Acquire data" wraps to the last item; what it does shows which it is.
TEST(AcquisitionMenu, LastItemOfEachMode) {
  struct Case {
    int16_t family, scanMode;
    std::string script;  // after Left Left Enter
    int last;
  };
  const Case cases[] = {
      {kBruker, 0, "", 11},
      {kVarianInternal, 0, "", 11},
      {kVarianExternal, 0, "wait Enter the time per scan\nline 40\n", 13},
      {kVarianInternal, 1, "wait Enter the digital line to sense\nline 12\n", 15},
  };
  for (const Case& c : cases) {
    // The first Left reaches EXIT and the second wraps round. Items 13 and 15 then ask a question,
    // which the case's script waits for and answers, while item 11 just toggles. The closing keys
    // leave the menu so that acquisitionMenu returns.
    MenuFixture f("keys Left Left Enter\n" + c.script + "keys Up*5 Enter\n", c.family, c.scanMode);
    EXPECT_EQ(lastAcquisitionItem(f.ws), c.last);
    acquisitionMenu(f.ws, f.t.p());
    const AcquisitionSettings& a = f.ws.Acquisition;
    // Each last item is recognised by the setting it alters. The expected 8, 40 and 12 differ from
    // the starting values 0, 1 and 2, so an item that did nothing would fail here.
    const int changed = c.last == 11 ? a.MarkerMode : c.last == 13 ? a.ScanSeconds : a.SenseLine;
    EXPECT_EQ(changed, c.last == 11 ? 8 : c.last == 13 ? 40 : 12) << c.family << " " << c.scanMode;
  }
}

TEST(AcquisitionMenu, TogglesCycleThroughTheirValues) {
  MenuFixture f("", kVarianExternal, 0);
  AcquisitionSettings& a = f.ws.Acquisition;
  std::vector<int> display, markers, send, sense;
  // Four steps take the markers once round their four values and the display past the end of its
  // three, so both wraps are seen.
  for (int i = 0; i < 4; ++i) {
    runAcquisitionItem(f.ws, f.t.p(), kDisplayPlotItem);
    runAcquisitionItem(f.ws, f.t.p(), kMarkerItem);
    display.push_back(a.DisplayDuringScan);
    markers.push_back(a.MarkerMode);
  }
  a.ScanMode = 1;
  for (int i = 0; i < 2; ++i) {
    runAcquisitionItem(f.ws, f.t.p(), kSendTriggerItem);
    runAcquisitionItem(f.ws, f.t.p(), kSenseTriggerItem);
    send.push_back(a.SendTrigger);
    sense.push_back(a.SenseTrigger);
  }
  // The display starts at 1, hence 2 comes first. The sense setting has two states, 0 and 2, with
  // no 1 between them.
  EXPECT_EQ(display, (std::vector<int>{2, 0, 1, 2}));
  EXPECT_EQ(markers, (std::vector<int>{8, 16, 24, 0}));
  EXPECT_EQ(send, (std::vector<int>{1, 0}));
  EXPECT_EQ(sense, (std::vector<int>{2, 0}));
  EXPECT_EQ(a.MarkerMode, 0);  // item 11 of the fast scan is its interval, not the markers
}

// Every answer but the last is out of range and asked again; the last one is taken.
TEST(AcquisitionMenu, RangeQuestionsAskAgainUntilAnAnswerFits) {
  struct Case {
    const char* what;
    // Marker arrays and sequential arrays lower the highest destination allowed. With 32 arrays
    // the last is 31: two markers or a sequence of 2 give 29, one marker gives 30. With 31
    // sequential arrays and two markers the limit stops at 0 instead of going negative.
    int16_t scanMode, markerMode, sequential;
    // With a minimum of 30 the prompt shows 29.97 as its limit, so 29 is asked again and 30
    // passes. With 0 the lowest answer is 1.
    float minScanTime;
    int item;
    std::vector<std::string> answers;
    int16_t AcquisitionSettings::*setting;  // or CurrentArray / lastPoint when null
    // For point times this is the code after rounding: 120 / 50 = 2.4 gives 2 and 130 / 50 = 2.6
    // gives 3. The ties 1.5, 3.5 and 32750.5 give 2, 4 and 32750.
    int expected;
    // Left empty where the prompt is not compared.
    std::string lastPrompt;  // line 1 after the last answer
  };
  using A = AcquisitionSettings;
  // clang-format off
  const Case cases[] = {
      {"destination, both markers", 0, 24, 0, 0, kDestinationItem, {"30", "-1", "29"}, nullptr,
       29, "Input the destination array number (0 - 29 ) ? 29"},
      {"destination, g-marker", 0, 8, 0, 0, kDestinationItem, {"31", "30"}, nullptr, 30,
       "Input the destination array number (0 - 30 ) ? 30"},
      {"destination, sequence", 0, 0, 2, 0, kDestinationItem, {"30", "1e6", "29"}, nullptr, 29,
       "Input the destination array number (0 - 29 ) ? 29"},
      {"destination, no room left", 0, 24, 31, 0, kDestinationItem, {"1", "0"}, nullptr, 0,
       "Input the destination array number (0 - 0 ) ? 0"},
      {"scans", 0, 0, 0, 0, kScansItem, {"0", "-5", "32768", "12"}, &A::NumScans, 12,
       "Enter the number of scans (1-32767) ? 12"},
      {"seconds between scans", 0, 0, 0, 0, kExternalIntervalItem, {"-1", "3600", "3599"},
       &A::ScanInterval, 3599, "Enter the time to wait between scan in seconds (0-3599) ? 3599"},
      {"fast seconds between scans", 1, 0, 0, 0, kFastIntervalItem, {"3600", "0"},
       &A::ScanInterval, 0, "Enter the time to wait between scan in seconds (0-3599) ? 0"},
      {"seconds per scan, fast machine", 0, 0, 0, 0, kSecondsPerScanItem,
       {"0", "-3", "32768", "1"}, &A::ScanSeconds, 1,
       "Enter the time per scan in seconds ( 1 -32767) ? 1"},
      {"seconds per scan, slow machine", 0, 0, 0, 30, kSecondsPerScanItem, {"29", "30"},
       &A::ScanSeconds, 30, "Enter the time per scan in seconds ( 29.97 -32767) ? 30"},
      {"120 us", 1, 0, 0, 0, kPointTimeItem, {"120"}, &A::PointTimeCode, 2,
       "Enter time per point (rounds to nearest 50 usec) ? 120"},
      {"130 us", 1, 0, 0, 0, kPointTimeItem, {"130"}, &A::PointTimeCode, 3, ""},
      {"75 us", 1, 0, 0, 0, kPointTimeItem, {"75"}, &A::PointTimeCode, 2, ""},
      {"49, 1637550, 175 us", 1, 0, 0, 0, kPointTimeItem, {"49", "1637550", "175"},
       &A::PointTimeCode, 4, ""},
      {"slowest point", 1, 0, 0, 0, kPointTimeItem, {"1637525"}, &A::PointTimeCode, 32750, ""},
      {"sense line", 1, 0, 0, 0, kSenseLineItem, {"4", "5", "16", "1", "9"}, &A::SenseLine, 9,
       "Enter the digital line to sense (2-15, not 4 or 5) ? 9"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string script;
    // The first answer accepted ends the question, so one let through too early shows up as a
    // wrong value below.
    for (const std::string& answer : c.answers) script += "line " + answer + "\n";
    MenuFixture f(script, kVarianExternal, c.scanMode);
    // The limits depend on these settings, so they must be in place before the item runs.
    f.ws.Acquisition.MarkerMode = c.markerMode;
    f.ws.Acquisition.SequentialArrays = c.sequential;
    f.ws.Session.MinScanTime = c.minScanTime;
    runAcquisitionItem(f.ws, f.t.p(), c.item);
    // The cases with a null setting are the destination questions, whose answer becomes the
    // current array.
    const int value = c.setting ? f.ws.Acquisition.*c.setting : f.ws.Session.CurrentArray;
    EXPECT_EQ(value, c.expected) << c.what;
    if (!c.lastPrompt.empty()) {
      // A short answer after a longer one, such as 12 after 32768, must leave none of the old
      // digits on the line.
      EXPECT_EQ(f.rows()[0], c.lastPrompt) << c.what;
    }
  }
}

TEST(AcquisitionMenu, ArraySizeIsTheNumberOfPoints) {
  // The first question refuses 1 and 1001 and takes 1000; the final line answers the second
  // question. Both ends of the range, 2 and 1000, are thus accepted.
  MenuFixture f("line 1\nline 1001\nline 1000\nline 2\n");
  // An array other than 0 shows that the size goes to the header of the current array.
  f.ws.Session.CurrentArray = 4;
  runAcquisitionItem(f.ws, f.t.p(), kArraySizeItem);
  EXPECT_EQ(f.ws.ArrayHeaders[4].lastPoint, 999);
  EXPECT_EQ(f.rows()[0], "Enter the number of points ? 1000");
  runAcquisitionItem(f.ws, f.t.p(), kArraySizeItem);
  EXPECT_EQ(f.ws.ArrayHeaders[4].lastPoint, 1);
  drawAcquisitionMenu(f.ws, f.t.p());
  // The 17 characters end with the blank after the 2, so a leftover digit from a longer number
  // would be noticed.
  EXPECT_EQ(f.rows()[3].substr(25, 17), " Array size =  2 ");
}

}  // namespace
}  // namespace tavi
