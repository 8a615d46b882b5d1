// The panel's notes on a question: what the answer means and which points the operation uses,
// the Esc way out among the keys, and the notes gone once the question is left.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "manipulation/manipulation_menu.h"
#include "platform/input/keyboard.h"
#include "platform/sdl/panel.h"
#include "platform/status/status.h"
#include "rigs/display_fixture.h"

namespace tavi {
namespace {

struct Seen {
  std::string context;
  std::vector<std::string> notes;
  std::string esc;  // what the keys say Esc does
};

// Keys handed over one by one; at each wait the record is noted. The end of the keys ends the run.
struct WatchedKeys : KeySource {
  std::deque<KeyPress> keys;
  StatusRecord* status = nullptr;
  std::vector<Seen> seen;
  struct End {};
  KeyPress poll(KeyWait wait) override {
    if (wait != KeyWait::kOperator) return {};
    Seen now{status->context, status->notes, {}};
    for (const KeyHelp& k : status->keys)
      if (k.key == "Esc") now.esc = k.what;
    seen.push_back(now);
    if (keys.empty()) throw End{};
    KeyPress k = keys.front();
    keys.pop_front();
    return k;
  }
  void type(const std::string& text) {
    for (char c : text) keys.push_back(KeyPress::character(static_cast<uint8_t>(c)));
    keys.push_back(KeyPress::character(kKeyEnter));
  }
};

TEST(QuestionNotes, TheConstantOfAnOffsetSaysItsPointsAndWhatZeroDoes) {
  DisplayFixture f;
  StatusRecord status;
  WatchedKeys keys;
  keys.status = &status;
  Platform p{f.t.screen, keys, f.t.clock, f.t.ports, *f.t.files, *f.t.serial, &status};
  BuildHighlightBox(f.ws, p);
  ArrayHeader& h = f.ws.ArrayHeaders[0];
  h.fieldCenter = 3350;
  h.fieldSweep = 100;
  h.lastPoint = 999;
  f.ws.Display.LeftCursor = 100;   // 3300 + 100 * 100 / 999 = 3310.01 G
  f.ws.Display.RightCursor = 600;  // 3300 + 100 * 600 / 999 = 3360.06 G
  f.ws.Display.TopCursor = 1500;
  // Vertical offset, opened on entry: array 0 onto array 1, then Esc at the constant.
  keys.keys.push_back(KeyPress::character(kKeyEnter));
  keys.type("0");
  keys.type("1");
  keys.keys.push_back(KeyPress::character(kKeyEscape));
  try {
    manipulationMenu(f.ws, p);
    FAIL() << "the menu ended";
  } catch (const WatchedKeys::End&) {
  }
  const auto at = [&](const std::string& question) {
    for (const Seen& s : keys.seen)
      if (s.context.starts_with(question)) return s;
    ADD_FAILURE() << "never asked: " << question;
    return Seen{};
  };
  const std::string window = "Uses the cursor window: points 100 to 600 (3310.0 to 3360.1 G in array 0)";
  const Seen source = at("Input the source array number (0 - 31 )");
  EXPECT_EQ(source.notes, (std::vector<std::string>{
                              window, "An array number from 0 to 31; Enter alone or another "
                                      "number asks again"}));
  const Seen constant = at("Enter the constant, or enter 0 to add value of top cursor?");
  ASSERT_EQ(constant.notes.size(), 4u);
  EXPECT_EQ(constant.notes[0], window);
  EXPECT_NE(constant.notes[2].find("0 or Enter alone: the top cursor (1500)"), std::string::npos);
  EXPECT_EQ(constant.notes[3], "Enter alone answers 0");
  EXPECT_NE(constant.esc.find("on an empty answer leave"), std::string::npos);
  // Left: back in the menu, without notes, array 1 untouched and still not current.
  EXPECT_EQ(keys.seen.back().context, "DATA MANIPULATION MENU");
  EXPECT_TRUE(keys.seen.back().notes.empty());
  EXPECT_EQ(status.message, "Left with Esc: nothing changed");
  EXPECT_EQ(f.ws.Session.CurrentArray, 0);
}

// Outside a way out, Esc only erases: a question asked with none open keeps asking.
TEST(QuestionNotes, WithoutAWayOutEscOnlyErases) {
  DisplayFixture f;
  StatusRecord status;
  WatchedKeys keys;
  keys.status = &status;
  Platform p{f.t.screen, keys, f.t.clock, f.t.ports, *f.t.files, *f.t.serial, &status};
  keys.keys = {KeyPress::character('7'), KeyPress::character(kKeyEscape),
               KeyPress::character(kKeyEscape), KeyPress::character('4'),
               KeyPress::character(kKeyEnter)};
  EXPECT_EQ(AskNumberInRange(p, 0, 10), 4.0f);
  EXPECT_EQ(keys.seen.front().esc, "erase the whole answer");
  EXPECT_TRUE(status.notes.empty());
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

// The panel shows the notes after the keys, and the simulated console last, whatever the screen.
TEST(QuestionNotes, ThePanelShowsNotesAndTheConsole) {
  StatusRecord status;
  status.context = "Enter the constant?";
  status.keys = {{"Enter", "give the answer"}};
  status.notes = {"Uses the cursor window: points 100 to 600"};
  status.console = {"field centre 3350 G", "sweep 100 G"};
  const std::vector<std::string> lines = panelLines(status, "", 40);
  const std::vector<std::string> expected = {
      "Enter the constant?", "", "Keys here:", "Enter      give the answer", "",
      "Uses the cursor window: points 100 to", "  600", "",
      "Simulated console (--sim-console):", "field centre 3350 G", "sweep 100 G"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace tavi
