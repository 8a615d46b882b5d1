// The status record the window's panel shows: what each screen puts in it, seen at every key
// the program waits for, and the display mode's keys checked against what the mode does.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "display/display.h"
#include "platform/status/status.h"
#include "rigs/display_fixture.h"

namespace tavi {
namespace {

struct Seen {
  std::string context;
  std::vector<std::string> keys;
  bool operator==(const Seen&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << "{\"" << s.context << "\":";
    for (const std::string& k : s.keys) out << " " << k;
    return out << "}";
  }
};

// Keys handed to the program one by one; at each wait the record is noted. The end of the keys
// ends the run.
struct WatchedKeys : KeySource {
  std::deque<KeyPress> keys;
  StatusRecord* status = nullptr;
  std::vector<Seen> seen;
  struct End {};
  KeyPress poll(KeyWait wait) override {
    if (wait != KeyWait::kOperator) return {};
    Seen now{status->context, {}};
    for (const KeyHelp& k : status->keys) now.keys.emplace_back(k.key);
    if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
    if (keys.empty()) throw End{};
    KeyPress k = keys.front();
    keys.pop_front();
    return k;
  }
};

std::vector<std::string> namesOf(const std::vector<KeyHelp>& keys) {
  std::vector<std::string> names;
  for (const KeyHelp& k : keys) names.emplace_back(k.key);
  return names;
}

struct StatusRun {
  DisplayFixture f;
  StatusRecord status;
  WatchedKeys keys;
  Platform p{f.t.screen, keys, f.t.clock, f.t.ports, *f.t.files, *f.t.serial, &status};
  StatusRun() {
    keys.status = &status;
    f.ws.ArrayOnDisplay[0] = 1;
    f.fill(0, [](int i) { return static_cast<int16_t>(i % 100); });
  }
  void type(const std::string& text) {
    for (char c : text) keys.keys.push_back(KeyPress::character(static_cast<uint8_t>(c)));
    keys.keys.push_back(KeyPress::character(kKeyEnter));
  }
};

TEST(StatusContexts, EachScreenNamesItselfAndItsKeys) {
  const std::vector<std::string> menuKeys = {"Left/Right", "Up/Down", "Enter", "Home"};
  const std::vector<std::string> lineKeys = {"Characters", "Backspace", "Esc", "Enter"};
  const std::vector<std::string> displayKeys = namesOf(displayModeKeys());
  StatusRun r;
  const MenuItem items[] = {{3, " EXIT to MAIN MENU"}, {4, " Other"}};
  drawMenu(r.p, "TEST MENU  ;", items);
  // In the menu, Home to the display mode, Ins and its prompt, then back in the menu.
  r.keys.keys = {KeyPress::extended(kScanHome), KeyPress::extended(kScanIns)};
  r.type("1");
  r.keys.keys.push_back(KeyPress::extended(kScanHome));
  r.keys.keys.push_back(KeyPress::character(kKeyEnter));
  int item = 3;
  try {
    SelectItem(r.f.ws, r.p, 3, 4, item);
  } catch (const WatchedKeys::End&) {
    ADD_FAILURE() << "the keys ran out";
  }
  const std::vector<Seen> expected = {
      {"TEST MENU  ;", menuKeys},
      {"Display mode", displayKeys},
      {"Enter spectrum number to display-negative value to exit ?", lineKeys},
      {"Display mode", displayKeys},
      {"TEST MENU  ;", menuKeys},
  };
  EXPECT_EQ(r.keys.seen, expected);

  // A pause names itself and its key; the menu's come back after it.
  r.keys.seen.clear();
  r.keys.keys = {KeyPress::character(kKeyEnter)};
  PauseForEnter(r.f.ws, r.p);
  EXPECT_EQ(r.keys.seen, (std::vector<Seen>{{"Hit ENTER to continue.", {"Enter"}}}));
  EXPECT_EQ(r.status.context, "TEST MENU  ;");
}

// Every key the display mode acts on is in its list, and nothing it ignores is: each extended
// key pressed once on a display that shows an array, the state compared with Home alone.
TEST(StatusContexts, TheDisplayModesKeysAreTheOnesItHandles) {
  const auto stateAfter = [](std::deque<KeyPress> keys, std::string& screen) {
    StatusRun r;
    // Two arrays, the cursors inside the view: every key that moves something can.
    r.f.ws.ArrayOnDisplay[1] = 1;
    DisplaySettings& v = r.f.ws.Display;
    v.LeftCursor = 100;
    v.RightCursor = 500;
    v.TopCursor = 1000;
    v.BottomCursor = -1000;
    r.keys.keys = std::move(keys);
    r.keys.keys.push_back(KeyPress::extended(kScanHome));
    // A prompt some keys open is answered: a step of 10 %, array 1 (then leave), nothing removed.
    for (const char* answer : {"10", "-1", "-1"}) {
      for (const char* c = answer; *c; ++c)
        r.keys.keys.push_back(KeyPress::character(static_cast<uint8_t>(*c)));
      r.keys.keys.push_back(KeyPress::character(kKeyEnter));
    }
    try {
      runDisplay(r.f.ws, r.p);
    } catch (const WatchedKeys::End&) {
    }
    screen = r.f.t.row(1) + r.f.t.row(2) + r.f.t.row(3) + r.f.t.row(4) + r.f.t.row(6);
    const DisplaySettings& d = r.f.ws.Display;
    const auto n = [](auto v) { return static_cast<double>(v); };
    return std::vector<double>{n(d.LeftCursor),       n(d.RightCursor),   n(d.TopCursor),
                               n(d.BottomCursor),     n(d.ViewLeft),      n(d.ViewRight),
                               n(d.ViewTop),          n(d.ViewBottom),    n(d.LeftCursorActive),
                               n(d.BottomCursorActive), n(d.CursorUnits), n(d.WorkingArray),
                               n(d.StepPercent),      n(r.f.ws.ArrayOnDisplay[0])};
  };
  std::string homeScreen;
  const std::vector<double> home = stateAfter({}, homeScreen);
  std::vector<std::string> acting;
  const std::vector<std::pair<uint8_t, const char*>> names = {
      {kScanUp, "Up"},     {kScanDown, "Down"}, {kScanRight, "Right"}, {kScanLeft, "Left"},
      {kScanPgUp, "PgUp"}, {kScanPgDn, "PgDn"}, {kScanEnd, "End"},     {kScanIns, "Ins"},
      {kScanDel, "Del"},   {kScanF1, "F1"},     {kScanF2, "F2"},       {kScanF3, "F3"},
      {kScanF4, "F4"},     {kScanF5, "F5"},       {kScanF6, "F6"}};
  for (int code = 1; code < 256; ++code) {
    // Home ends the mode; an extended code equal to ReadKey's code for Enter is Enter.
    if (code == kScanHome || code == kReadKeyEnter) continue;
    std::string screen;
    const std::vector<double> after = stateAfter({KeyPress::extended(static_cast<uint8_t>(code))}, screen);
    if (after == home && screen == homeScreen) continue;
    const char* name = "?";
    for (const auto& [c, n] : names)
      if (c == code) name = n;
    acting.emplace_back(name);
  }
  std::string enterScreen;
  if (stateAfter({KeyPress::character(kKeyEnter)}, enterScreen) != home) acting.emplace_back("Enter");
  acting.emplace_back("Home");
  std::vector<std::string> listed = namesOf(displayModeKeys());
  std::sort(acting.begin(), acting.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(acting, listed);
}

}  // namespace
}  // namespace tavi
