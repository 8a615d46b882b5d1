/*
 * Takes the program from display detection to the closing session report. runTavi fixes the order,
 * and the steps pass their results on through the workspace: the display mode comes before any
 * drawing, the speed count feeds the minimum scan time on the array-size screen, and the log-in
 * time feeds the report. The array sizes are settled before the workspace is initialised and the
 * attached start-up steps run. Without a graphics adapter everything after the detection is
 * skipped.
 */
#include "core/startup.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/display_mode_switch.h"
#include "core/main_menu.h"
#include "core/menu_bar.h"
#include "core/title_screen.h"
#include "platform/clock/clock.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

constexpr int kHighestProbedMode = 13;

// Mode 12 palette: red, green and blue levels of 31 or 63. Attribute 0 is the only one in the
// all-31 grey, so no array colour can vanish into the background; 7, 8 and 15 are white.
std::array<int32_t, 16> vgaPalette() {
  std::array<int32_t, 16> entries{};
  for (int i = 0; i < 16; ++i) {
    // Attributes 1 to 7 and 9 to 15 take their low three bits as the colour mix, so 9 looks like
    // 1. Attribute 8 would come out as 0, the background, and is therefore turned into 7.
    const int combination = i == 0 ? 0 : (i & 7) == 0 ? 7 : (i & 7);
    const int32_t blue = (combination & 1) ? 63 : 31;
    const int32_t green = (combination & 2) ? 63 : 31;
    const int32_t red = (combination & 4) ? 63 : 31;
    // Blue sits in the third byte, green in the second and red in the lowest. Attribute 1 has blue
    // 63 and the others 31, which gives 4136735.
    entries[i] = 65536 * blue + 256 * green + red;
  }
  return entries;
}

// The rows in classifyDisplayMode are filled by position, so a change in the field order here must
// be made there too.
struct ModeRow {
  int16_t screenMode, planeCount, maxColour, fontHeight, textWindowBottom, plotTop, plotBottom;
};

}  // namespace

// Picks the row for the highest accepted mode. Anything above 10 becomes mode 12, so 13 does too;
// 7 and 8 keep their own number; anything below 7 keeps the CGA row.
void classifyDisplayMode(Workspace& ws, int highestMode) {
  ModeRow row{2, 1, 1, 8, 47, 50, 198};  // CGA
  if (highestMode > 10) row = {12, 4, 15, 16, 95, 100, 470};
  else if (highestMode == 10) row = {10, 4, 3, 14, 83, 89, 345};
  else if (highestMode == 9) row = {9, 4, 15, 14, 83, 89, 345};
  else if (highestMode == 7 || highestMode == 8)
    row = {static_cast<int16_t>(highestMode), 4, 15, 8, 47, 50, 198};
  ws.DisplayMode.ScreenMode = row.screenMode;
  ws.DisplayMode.PlaneCount = row.planeCount;
  ws.DisplayMode.MaxColour = row.maxColour;
  ws.DisplayMode.FontHeight = row.fontHeight;
  ws.DisplayMode.TextWindowBottom = row.textWindowBottom;
  ws.DisplayMode.PlotTop = row.plotTop;
  ws.DisplayMode.PlotBottom = row.plotBottom;
  // Derived from the row so that it can't disagree with the limits: mode 12 gives 470 - 100 = 370.
  ws.DisplayMode.PlotHeight = static_cast<int16_t>(row.plotBottom - row.plotTop);
}

bool setUpDisplayAdapter(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  // The highest mode the platform accepts.
  int highest = 0;
  // The probe goes on past a refused mode, since accepted numbers need not be consecutive; the
  // last one accepted wins.
  for (int mode = 1; mode <= kHighestProbedMode; ++mode)
    if (adapterAcceptsMode(s.adapter, mode)) highest = mode;
  ignoreError(setScreenMode(s, 0));

  // Nothing to draw spectra on.
  if (highest < 2) {
    printText(s, "Cannot use this program without at least a CGA adapter.");
    printLineEnd(s);
    return false;
  }

  // The display-mode settings of the table row.
  classifyDisplayMode(ws, highest);
  const bool ega = ws.DisplayMode.ScreenMode >= 7 && ws.DisplayMode.ScreenMode <= 10;

  // An EGA with 64 KB refuses colour 15 in its high-resolution modes; the operator decides.
  if (ega) {
    ignoreError(setScreenMode(s, ws.DisplayMode.ScreenMode));
    // A short line in colour 15 is the test: an error code means the colour was refused. The same
    // line is then drawn in colour 0 to remove it.
    const bool refused = drawLine(s, 0, 0, 10, 0, 15) != 0;
    ignoreError(drawLine(s, 0, 0, 10, 0, 0));
    printText(s, "Tavi thinks your EGA adapter has ");
    printText(s, refused ? "64k" : "256k");
    printLineEnd(s);
    printText(s, "Enter 1 if 64K EGA adapter or 3 if 256K EGA adapter");
    printZone(s);
    const float answer = static_cast<float>(numericInput(p, ""));
    // The test result only informs the operator; the answer decides. Anything but 1 counts as 256K
    // and replaces the table's colour limit, including the 3 of mode 10.
    ws.DisplayMode.MaxColour = answer == 1.0f ? 3 : 15;
  }

  // What was found.
  printText(s, "Display adapter is ");
  if (ws.DisplayMode.ScreenMode == 2) {
    printText(s, "CGA.");
  } else if (ws.DisplayMode.ScreenMode == 7 || ws.DisplayMode.ScreenMode == 8) {
    printText(s, "EGA in CGA resolution mode");
  } else if (ws.DisplayMode.ScreenMode == 9 || ws.DisplayMode.ScreenMode == 10) {
    printText(s, "EGA in EGA resolution mode ");
    if (ws.DisplayMode.MaxColour == 3) {
      printText(s, "with 64K.");
    } else {
      printText(s, "with 256K.");
      ws.DisplayMode.TextColour7 = true;
      ignoreError(setTextColours(s, 7, 0));
    }
  } else {
    printText(s, "VGA.");
  }
  printLineEnd(s);
  PauseForEnter(ws, p);

  // The palette, loaded whenever the display mode is entered.
  if (ega) {
    // Each attribute starts out showing the colour of its own number.
    for (int i = 0; i < 16; ++i) ws.DisplayMode.Palette[i] = i;
    ws.DisplayMode.PaletteChosen = true;
  } else if (ws.DisplayMode.ScreenMode == 12) {
    ws.DisplayMode.Palette = vgaPalette();
    ws.DisplayMode.PaletteChosen = true;
  }
  return true;
}

// Counts how many times the clock can be read in about two seconds. The loop body runs at least
// once, so the result is at least 1 and can be divided by.
float calibrateSpeed(Platform& p) {
  const float t0 = static_cast<float>(p.clock.secondsSinceMidnight());
  float speedCount = 0;
  float elapsed = 0;
  while (elapsed < 2) {
    elapsed = static_cast<float>(p.clock.secondsSinceMidnight()) - t0;
    // The clock restarts at midnight: from 86399 to 1 the difference is -86398, which becomes 2.
    if (elapsed < 0) elapsed += 86400;
    speedCount += 1;
  }
  return speedCount;
}

float minimumScanTime(float speedCount, int16_t maxPoint) {
  // The quotient is rounded before it is multiplied: a count of 1000 gives 3.6, rounded to 4, and
  // with maxPoint 999 a minimum of 3.996. From a count of 7200 up it rounds to 0, and so the
  // minimum is 0.
  const float r = static_cast<float>(roundHalfEven(3600.0f / speedCount));
  return r * static_cast<float>(maxPoint) * 0.001f;
}

void showTitleAndCalibrate(Workspace& ws, Platform& p) {
  // No array size has been chosen yet, so the minimum is worked out later, in drawArraySizeScreen.
  ws.Session.MinScanTime = 0;
  clearScreen(p.screen);
  showTitleScreen(p.screen);
  // The title stays in view during the two-second measurement, before the pause asks for Enter.
  ws.Session.SpeedCount = calibrateSpeed(p);
  PauseForEnter(ws, p);
}

void logIn(Workspace& ws, Platform& p) {
  p.keys.poll(KeyWait::kDiscard);  // a key already waiting is dropped
  clearScreen(p.screen);
  ignoreError(locate(p.screen, 15, 15));
  ws.Session.UserName = lineInput(p, "Please enter your name ", AnswerMarker::kNone);
  printText(p.screen, "Current time is " + p.clock.timeText() + " on date " + p.clock.dateText() +
                          " for user " + ws.Session.UserName);
  printLineEnd(p.screen);
  // Taken after the name is typed, so time spent at the prompt is not part of the session. It uses
  // the same midnight-based clock as reportSessionTime.
  ws.Session.SessionStart = static_cast<float>(p.clock.secondsSinceMidnight());
  PauseForEnter(ws, p);
}

namespace {

// Labels and point counts are parallel lists: an entry added to one needs its partner at the same
// index in the other, and the item counts in the two functions below have to follow.
constexpr const char* kBrukerSizes[] = {" 1024", " 2048", " 4096", " 8192"};
constexpr const char* kVarianSizes[] = {" 1000", " 1111", " 1250", " 1428", " 1666",
                                        " 2000", " 2500", " 3333", " 5000"};
constexpr int16_t kBrukerPoints[] = {1024, 2048, 4096, 8192};
constexpr int16_t kVarianPoints[] = {1000, 1111, 1250, 1428, 1666, 2000, 2500, 3333, 5000};

void drawArraySizeScreen(Workspace& ws, Platform& p) {
  clearScreen(p.screen);  // the log-in lines go too
  // Recomputed at each redraw, because the minimum depends on the MaxPoint just chosen.
  ws.Session.MinScanTime = minimumScanTime(ws.Session.SpeedCount, ws.MaxPoint);
  const std::string title = "Maximum array size = " + formatInteger(ws.MaxPoint + 1) + " with " +
                            formatInteger(ws.MaxArray + 1) + " arrays. Minimum scan time is " +
                            formatSingle(ws.Session.MinScanTime);
  const bool bruker = ws.Acquisition.SpectrometerFamily == kBruker;
  std::vector<MenuItem> items = {{3, " CONTINUE ON "}, {4, bruker ? " Bruker" : " Varian"}};
  const int sizes = bruker ? 4 : 9;
  for (int i = 0; i < sizes; ++i)
    items.push_back({5 + i, bruker ? kBrukerSizes[i] : kVarianSizes[i]});
  drawMenu(p, title, items);
}

}  // namespace

// Repeats until item 3 is chosen, redrawing after each choice so that the title shows the new
// sizes.
void runArraySizeScreen(Workspace& ws, Platform& p) {
  int selection = 4;
  do {
    drawArraySizeScreen(ws, p);
    const bool bruker = ws.Acquisition.SpectrometerFamily == kBruker;
    // The sizes start at item 5, so four Bruker sizes end at 8 and nine Varian sizes at 13.
    SelectItem(ws, p, 3, bruker ? 8 : 13, selection);
    if (selection == 4) {
      ws.Acquisition.SpectrometerFamily =
          ws.Acquisition.SpectrometerFamily == kBruker ? kVarianInternal : kBruker;
      // The two families offer different sizes, so a change of family also returns to that
      // family's starting size.
      ws.MaxPoint = ws.Acquisition.SpectrometerFamily == kBruker ? 1023 : kStartupMaxPoint;
      ws.MaxArray = kStartupMaxArray;
    } else if (selection >= 5) {
      // MaxPoint is the last index, one below the size: item 9 for Varian picks entry 4, 1666
      // points, and stores 1665.
      ws.MaxPoint = static_cast<int16_t>((bruker ? kBrukerPoints : kVarianPoints)[selection - 5] - 1);
    }
    // Runs after every choice, so the number of arrays always follows from the current MaxPoint.
    ws.MaxArray = maxArrayFor(ws.MaxPoint);
  } while (selection != 3);
}

// Allows for one midnight, so the session must be shorter than a day: from 82800 to 3600 counts as
// 7200 seconds, or 2 hours.
float sessionHours(float sessionStart, float now) {
  if (now < sessionStart) now += 86400;
  return (now - sessionStart) / 3600.0f;
}

void reportSessionTime(Workspace& ws, Platform& p) {
  clearScreen(p.screen);
  const float hours =
      sessionHours(ws.Session.SessionStart, static_cast<float>(p.clock.secondsSinceMidnight()));
  printText(p.screen, "Total time for session by " + ws.Session.UserName + " is ");
  printSingle(p.screen, hours);
  printText(p.screen, " hours.");
  printLineEnd(p.screen);
  PauseForEnter(ws, p);
}

void runTavi(Workspace& ws, Platform& p) {
  if (!setUpDisplayAdapter(ws, p)) return;
  enterDisplayMode(ws, p);
  clearScreen(p.screen);
  // The default set-up, nobody logged in yet, no error reported: the array-size screen starts
  // from the Varian family's 1000 points in 32 arrays.
  ws.Session = {};
  ws.Acquisition = {};
  ws.MaxPoint = kStartupMaxPoint;
  ws.MaxArray = kStartupMaxArray;
  // Has to follow the reset of Session, which would wipe the speed count measured here, and
  // precede the array-size screen, which divides by it.
  showTitleAndCalibrate(ws, p);
  BuildHighlightBox(ws, p);  // PlotTop, PlotBottom and PlotHeight were set with the mode
  logIn(ws, p);
  runArraySizeScreen(ws, p);
  // Comes once the sizes and the user's name are settled, and before the attached steps, which
  // receive the initialised workspace. Empty steps are skipped.
  initialiseWorkspace(ws, ws.Session.UserName);
  // The start-up steps the launcher's attachment of the subsystems put in place.
  for (Attachment step : ws.StartupSteps)
    if (step) step(ws, p);
  runUntilExitConfirmed(ws, p);
  reportSessionTime(ws, p);
  ignoreError(setScreenMode(p.screen, 0));
}

}  // namespace tavi
