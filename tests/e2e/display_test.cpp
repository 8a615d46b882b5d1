// Home from a menu into the display mode and back, the way an operator uses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main_menu.h"
#include "core/menu_bar.h"
#include "platform/screen/text_rows.h"
#include "rigs/display_fixture.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

// What the text window looked like when the operator chose " Plot Menu".
struct MenuPicture {
  std::vector<uint8_t> pixels;
  std::vector<std::string> rows;
};
MenuPicture chosenMenu;

void snapshotMenu(Workspace& ws, Platform& p) {
  const auto rows = textRows(p.screen);
  chosenMenu.rows.assign(rows.begin(), rows.begin() + 6);
  chosenMenu.pixels.assign(
      p.screen.pixels.begin(),
      p.screen.pixels.begin() +
          static_cast<long>(ws.DisplayMode.TextWindowBottom + 1) * p.screen.geometry.width);
}

// The dumps written by the scripted keyboard, each a list of rows.
std::vector<std::vector<std::string>> dumpsOf(const std::string& text) {
  std::vector<std::vector<std::string>> dumps;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line == "--- screen ---")
      dumps.emplace_back();
    else if (!dumps.empty())
      dumps.back().push_back(line);
  }
  return dumps;
}

// Two spectra filled the way an acquisition leaves them, with their field axis typed in.
void fillSpectra(Workspace& ws) {
  for (int k = 0; k < 2; ++k) {
    ArrayHeader& h = ws.ArrayHeaders[k];
    h.fieldCenter = 3350;
    h.fieldSweep = 100;
    h.frequency = 9.5f;
    h.comment = "Copper standard, scan " + std::to_string(k + 1);
    for (int i = 0; i <= ws.MaxPoint; ++i) {
      const double x = (i - 500.0 - 40 * k) / 30.0;
      ws.sample(k, i) = static_cast<int16_t>(-1500 * x / (1 + x * x) + i % 7);
    }
  }
}

MenuPicture runMainMenu(const std::string& display, std::string& dumps) {
  chosenMenu = {};
  // Right to " Plot Menu", maybe the display mode, Enter; then Left past " EPR analysis" to EXIT.
  DisplayFixture f("keys Right\n" + display + "keys Enter\nkeys Left Left Left Enter\n");
  BuildHighlightBox(f.ws, f.p());
  fillSpectra(f.ws);
  f.ws.MainMenuActions[kPlotItem] = snapshotMenu;
  try {
    MainMenu(f.ws, f.p());
  } catch (const HarnessEnd& e) {
    ADD_FAILURE() << e.message;
  }
  dumps = f.t.dumps.str();
  return chosenMenu;
}

TEST(DisplayEndToEnd, HomeInsFieldReadoutsAndBackToTheSameMenu) {
  std::string plain, shown;
  const MenuPicture without = runMainMenu("", plain);
  const MenuPicture with = runMainMenu("keys Home\nwait DISPLAY MENU\nkeys Ins\nline 0\nwait Cursor in\n"
                                       "keys F5 F5\nwait Field values\ndump\nkeys Home\n",
                                       shown);
  const auto dumps = dumpsOf(shown);
  ASSERT_EQ(dumps.size(), 1u) << shown;
  const auto& d = dumps[0];
  EXPECT_EQ(d[0], "DISPLAY MENU   Cursor in Field values");
  EXPECT_EQ(d[1].substr(0, 22), "Left cursor   3300.00=");
  EXPECT_EQ(d[1].substr(30, 22), "Right cursor  3400.00=");
  EXPECT_EQ(d[1].substr(60), "Diff=   100.00");
  EXPECT_EQ(d[3], "Step size is (%)     5.0000   WORKING array is  0");
  EXPECT_EQ(d[4], "Comments:Copper standard, scan 1");
  EXPECT_EQ(d[6].substr(73), "Array");
  EXPECT_EQ(d[7].substr(74), " 0");
  // Back in the main menu with the same item highlighted: the text window is exactly as it
  // was, pixels included, when the item is chosen.
  ASSERT_FALSE(without.rows.empty());
  EXPECT_EQ(with.rows, without.rows);
  EXPECT_EQ(with.pixels, without.pixels);
}

bool showsRow(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& r : rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

TEST(DisplayEndToEnd, ProgramOpensTheDisplayFromTheMainMenu) {
  const HeadlessRun run = runHeadless(startupToMainMenu() +
                                      "keys Right\n"
                                      "dump\n"
                                      "keys Home\n"
                                      "wait DISPLAY MENU\n"
                                      "dump\n"
                                      "keys Ins\n"
                                      "wait Enter spectrum number to display-negative value to exit\n"
                                      "line 0\n"
                                      "wait Cursor in\n"
                                      "keys F5 F5\n"
                                      "wait Field values\n"
                                      "dump\n"
                                      "keys Home\n"
                                      "wait MAIN MENU\n"
                                      "dump\n"
                                      "keys Left Left Left Enter\n" +
                                      confirmExitAndEnd());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const auto before = run.dump(0), empty = run.dump(1), fields = run.dump(2), after = run.dump(3);
  EXPECT_EQ(before[6].substr(73), "Array");  // the refresh wrote the legend before the menu
  EXPECT_EQ(empty[3], "NO arrays selected. Press INSERT to select working array");
  EXPECT_EQ(empty[5], "Hit HOME to return to previous MENU");
  // Fresh arrays have no field axis: the field readouts are 0.
  EXPECT_EQ(fields[0], "DISPLAY MENU   Cursor in Field values");
  EXPECT_EQ(fields[1], "Left cursor      0.00=      0 Right cursor     0.00=      0 Diff=     0.00");
  EXPECT_TRUE(showsRow(fields, "WORKING array is  0"));
  for (int line = 0; line < 6; ++line) EXPECT_EQ(after[line], before[line]) << line;
  EXPECT_EQ(after[7].substr(74), " 0");
}

TEST(DisplayEndToEnd, ImagingStackFromTheSpectrometerMenu) {
  // Two further arrays per sequential acquisition, set in the spectrometer type menu; Home
  // there shows the stack from array 30, cut at the last array, and comes back to that menu.
  const HeadlessRun run = runHeadless(startupToMainMenu() +
                                      "keys Down Down Enter\n"
                                      "wait SELECT SPECTROMETER\n"
                                      "keys Right Enter\n"
                                      "wait Enter the number of sequential scans\n"
                                      "line 2\n"
                                      "wait in  2  sequential\n"
                                      "dump\n"
                                      "keys Home\n"
                                      "wait DISPLAY MENU\n"
                                      "keys Ins\n"
                                      "line 99\n"
                                      "wait IMAGING - Enter starting spectrum number to display ?\n"
                                      "line 30\n"
                                      "wait Cursor in\n"
                                      "dump\n"
                                      "keys Home\n"
                                      "wait SELECT SPECTROMETER\n"
                                      "dump\n"
                                      "keys Up Enter\n"
                                      "wait MAIN MENU\n"
                                      "keys Right Enter\n" +
                                      confirmExitAndEnd());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const auto menu = run.dump(0), display = run.dump(1), back = run.dump(2);
  EXPECT_EQ(display[3], "Step size is (%)     5.0000   WORKING array is  0");
  EXPECT_EQ(display[7].substr(74), " 30");
  EXPECT_EQ(display[8].substr(74), " 31");
  EXPECT_EQ(display[9], "");
  for (int line = 0; line < 6; ++line) EXPECT_EQ(back[line], menu[line]) << line;
}

}  // namespace
}  // namespace tavi
