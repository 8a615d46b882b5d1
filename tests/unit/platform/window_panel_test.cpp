// The side panel beside the old screen: its text from the status record, drawn off screen in the
// console font, and the program in a real window on a virtual X server, where F12 and the first
// close say in the panel what they did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/panel.h"
#include "rigs/panel_reader.h"
#include "rigs/program_window.h"

namespace tavi {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

TEST(SidePanel, LinesForEachActivityDrawnInTheFont) {
  StatusRecord s;
  s.context = "Display mode";
  s.keys = {{"Up/Down", "move the active horizontal cursor up or down by the step size"},
            {"Home", "back to the menu"}};
  std::vector<std::string> lines = panelLines(s, "", 30);
  EXPECT_EQ(lines, (std::vector<std::string>{"Display mode", "", "Keys here:",
                                             "Up/Down    move the active",
                                             "           horizontal cursor",
                                             "           up or down by the",
                                             "           step size",
                                             "Home       back to the menu"}));
  s.scan = {true, false, 3, 10, 5, 412, 1000, 3725, 2, "B:\\RUN.scans.csv", 0, 0};
  lines = panelLines(s, "Picture saved: /tmp/x.png", 40);
  const std::string text = joined(lines);
  for (const char* part : {"Slow scan\nScan 3 of 10, array 5\nPoint 412 of 1000\n",
                           "Time left 1:02:05\nLate points 2\nKeeping scans in B:\\RUN.scans.csv\n",
                           "\nPicture saved: /tmp/x.png\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  s.scan = {};
  s.plot = {true, 120, 4000, "waiting for clear to send", "lines sent"};
  EXPECT_NE(joined(panelLines(s, "", 40)).find("Plot\n120 of 4000 lines sent\nPlotter: waiting for clear to send\n"),
            std::string::npos)
      << joined(panelLines(s, "", 40));
  EXPECT_EQ(durationText(-1), "unknown");
  EXPECT_EQ(durationText(59.6), "1:00");

  // Drawn and read back cell by cell, the lines come back as they were.
  std::vector<uint32_t> rgb;
  lines = panelLines(s, "", 40);
  drawPanel(lines, 40, 20, rgb);
  const std::vector<std::string> back = panelText(rgb, 40 * 8, 20 * 16, 0, 0);
  ASSERT_GE(back.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(back[i], lines[i]) << i;
}

// The program in a window: F12 saves a picture and the panel says where; the first close says
// in the panel how to quit, and the program keeps running.
TEST(SidePanel, TheWindowSaysWhatF12AndTheFirstCloseDid) {
  namespace fs = std::filesystem;
  ProgramWindow program("tavi-panel");
  if (!program.skip.empty()) GTEST_SKIP() << program.skip;
  ASSERT_TRUE(program.start()) << "no window: " << program.errors();
  const fs::path& dir = program.sandbox.dir;
  XClient& x = *program.x;
  const XWindowId w = program.window;
  Child& tavi = program.tavi;
  const auto panel = [&] { return program.panel(); };
  // Long messages are wrapped, and a path longer than the panel cut: compared without blanks.
  const auto bare = [](const std::string& text) {
    std::string out;
    for (char c : text)
      if (c != ' ' && c != '\n') out += c;
    return out;
  };
  const auto panelSays = [&](const std::string& text) {
    return bare(panel()).find(bare(text)) != std::string::npos;
  };

  sendKey(x, w, "F12");
  ASSERT_TRUE(waitUntil([&] { return tavi.ended() || panelSays("Picture saved: "); }))
      << "no message after F12:\n" << panel() << program.errors();
  std::vector<fs::path> pictures;
  for (const auto& e : fs::directory_iterator(dir / "data")) pictures.push_back(e.path());
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].extension(), ".png");
  EXPECT_TRUE(panelSays("Picture saved: " + pictures[0].string())) << panel();

  sendCloseRequest(x, w);
  ASSERT_TRUE(waitUntil([&] {
    return tavi.ended() || panelSays("Close again within 5 s to quit (arrays not saved are lost)");
  })) << "no message after the first close:\n" << panel();
  EXPECT_FALSE(tavi.ended()) << program.errors();
}

}  // namespace
}  // namespace tavi
