/*
 * Checks how script text becomes commands and how those commands are played back as key presses
 * against a virtual clock. The first tests call parseKeyScript and look at its commands or its
 * error text. The others build a Harness, which joins the parsed script with a clock, a screen and
 * a dump stream. A test advances the clock or prints to the screen, then polls to see which key is
 * due. A script that runs out or a wait that fails surfaces as a HarnessEnd exception.
 */
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/headless/scripted_keys.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

TEST(KeyScript, ParsesEveryCommand) {
  std::vector<ScriptCommand> cmds;
  std::string error;
  ASSERT_TRUE(parseKeyScript("# a comment\n\nkeys Down*2 Enter F5 Ctrl-X\r\ntype  two blanks \n"
                             "line\nline Tester\nwait MAIN MENU\nsleep 1.5\nuntil PgDn step  10\ndump\npng out.png\n",
                             cmds, error))
      << error;
  ASSERT_EQ(cmds.size(), 9u);
  // Down*2 counts as two presses, so Down, Down, Enter, F5 and Ctrl-X make five, and the carriage
  // return adds none.
  EXPECT_EQ(cmds[0].keys.size(), 5u);
  EXPECT_EQ(cmds[0].keys[1].code, kScanDown);
  EXPECT_EQ(cmds[0].keys[3].kind, KeyPress::kExtended);
  EXPECT_EQ(cmds[0].keys[3].code, kScanF5);
  EXPECT_EQ(cmds[0].keys[4].code, 24);
  EXPECT_EQ(cmds[1].keys.size(), 12u);  // " two blanks " as it stands after the one blank
  EXPECT_EQ(cmds[1].keys[0].code, ' ');
  EXPECT_EQ(cmds[2].keys.size(), 1u);
  EXPECT_EQ(cmds[2].keys[0].code, kKeyEnter);
  EXPECT_EQ(cmds[3].keys.size(), 7u);
  EXPECT_EQ(cmds[4].text, "MAIN MENU");
  EXPECT_EQ(cmds[5].seconds, 1.5);
  EXPECT_EQ(cmds[6].keys[0].code, kScanPgDn);
  EXPECT_EQ(cmds[6].text, "step  10");
  EXPECT_EQ(cmds[7].kind, ScriptCommand::kDump);
  EXPECT_EQ(cmds[8].text, "out.png");
  EXPECT_EQ(cmds[8].line_number, 11);
}

TEST(KeyScript, TextAsItStands) {
  std::vector<ScriptCommand> cmds;
  std::string error;
  // In the last line M, u-umlaut, l, l, e, r, blank, micro and s are nine characters from eleven
  // bytes; Enter makes ten.
  ASSERT_TRUE(parseKeyScript("type   \nline  \nkeys\tDown\nline M\xC3\xBCller \xC2\xB5s", cmds, error)) << error;
  ASSERT_EQ(cmds.size(), 4u);
  EXPECT_EQ(cmds[0].keys.size(), 2u);  // two blanks after the one separator
  EXPECT_EQ(cmds[1].keys.size(), 2u);  // a blank, then Enter
  EXPECT_EQ(cmds[1].keys[0].code, ' ');
  EXPECT_EQ(cmds[2].keys.at(0).code, kScanDown);
  // UTF-8 text becomes the PC characters the screen shows it with: u-umlaut 0x81, micro 0xE6.
  ASSERT_EQ(cmds[3].keys.size(), 10u);
  EXPECT_EQ(cmds[3].keys[1].code, 0x81);
  EXPECT_EQ(cmds[3].keys[7].code, 0xE6);
}

TEST(KeyScript, BadLinesAreNamed) {
  // Among these are a repeat count of zero, numbers that are not plain decimals, a character the
  // PC set lacks (the euro sign), a cut-off UTF-8 sequence and commands with a missing or surplus
  // argument.
  for (const char* bad : {"keys Sideways", "keys", "keys Down*0", "sleep soon", "sleep -1", "sleep 0x10", "sleep 1e3",
                          "type \xE2\x82\xAC", "line \xC3", "wait", "until Enter",
                          "frobnicate", "dump now", "png", "keys F11", "keys Ctrl-1"}) {
    std::vector<ScriptCommand> cmds;
    std::string error;
    EXPECT_FALSE(parseKeyScript(std::string("dump\n") + bad, cmds, error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

// ScriptedKeys works on the clock, screen and stream of the same object: a test changes them and
// the next poll sees it. They are declared before keys, so they exist when it is built and outlive
// it.
struct Harness {
  explicit Harness(const std::string& script) : clock(start()), screen(makeScreen(Adapter::kVga)) {
    std::vector<ScriptCommand> cmds;
    std::string error;
    // EXPECT, because the fatal ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(parseKeyScript(script, cmds, error)) << error;
    keys = std::make_unique<ScriptedKeys>(cmds, clock, screen, dumps);
  }
  static CivilTime start() {
    CivilTime t;
    parseCivilTime("01-02-2026 08:00:00", t);
    return t;
  }
  VirtualClock clock;
  Screen screen;
  std::ostringstream dumps;
  std::unique_ptr<ScriptedKeys> keys;
};

TEST(ScriptedKeys, KeysComeAtTheOperatorsPace) {
  Harness h("keys a b");
  // Busy work that only looks for keys sees none before 20 ms have passed.
  EXPECT_TRUE(h.keys->poll(KeyWait::kBackground).none());
  h.clock.advance(20'000'000);
  EXPECT_EQ(h.keys->poll(KeyWait::kBackground).code, 'a');
  EXPECT_TRUE(h.keys->poll(KeyWait::kBackground).none());  // b is not there yet
  const int64_t before = h.clock.elapsedNs();
  EXPECT_EQ(h.keys->poll(KeyWait::kOperator).code, 'b');  // waiting: the clock jumps
  EXPECT_GE(h.clock.elapsedNs() - before, 19'000'000);
  // EXPECT_THROW looks at the type alone, so the inner catch checks the status and then throws the
  // exception on.
  EXPECT_THROW(
      {
        try {
          h.keys->poll(KeyWait::kOperator);
        } catch (const HarnessEnd& e) {
          EXPECT_EQ(e.status, kHarnessScriptRanOut);
          throw;
        }
      },
      HarnessEnd);
  EXPECT_TRUE(h.keys->poll(KeyWait::kBackground).none());  // busy work may go on
}

TEST(ScriptedKeys, DroppingPollsFindNoneOfTheScriptsKeys) {
  Harness h("keys a b");
  h.clock.advance(1'000'000'000);  // long after the key became available
  // The key is long due, yet a discarding poll neither returns it nor takes it from the script.
  EXPECT_TRUE(h.keys->poll(KeyWait::kDiscard).none());
  EXPECT_EQ(h.keys->poll(KeyWait::kBackground).code, 'a');  // still there for the next read
  h.clock.advance(1'000'000'000);
  EXPECT_TRUE(h.keys->poll(KeyWait::kDiscard).none());
  EXPECT_EQ(h.keys->poll(KeyWait::kOperator).code, 'b');
}

TEST(ScriptedKeys, SleepJumpsWhileTheOperatorIsWaitedFor) {
  Harness h("sleep 3600\nkeys x");
  const int64_t before = h.clock.elapsedNs();
  EXPECT_EQ(h.keys->poll(KeyWait::kOperator).code, 'x');
  EXPECT_GE(h.clock.elapsedNs() - before, 3600'020'000'000LL);
  Harness busy("sleep 1\nkeys x");
  EXPECT_TRUE(busy.keys->poll(KeyWait::kBackground).none());
  // The end of the sleep is noticed at the next poll, at 1.02 s, and the 20 ms for x count from
  // there, so x is due at 1.04 s.
  busy.clock.advance(1'020'000'000);
  EXPECT_TRUE(busy.keys->poll(KeyWait::kBackground).none());  // sleep met now; x 20 ms later
  busy.clock.advance(20'000'000);
  EXPECT_EQ(busy.keys->poll(KeyWait::kBackground).code, 'x');
}

TEST(ScriptedKeys, WaitHoldsKeysUntilTheTextShows) {
  Harness h("wait READY\nkeys y");
  EXPECT_TRUE(h.keys->poll(KeyWait::kBackground).none());
  h.clock.advance(60'000'000'000);
  EXPECT_TRUE(h.keys->poll(KeyWait::kBackground).none());
  ignoreError(setScreenMode(h.screen, 12));
  printText(h.screen, "READY");
  EXPECT_TRUE(h.keys->poll(KeyWait::kBackground).none());  // met now, y 20 ms later
  EXPECT_EQ(h.keys->poll(KeyWait::kOperator).code, 'y');

  Harness never("wait NEVER\nkeys y");
  try {
    // While an operator poll runs, the program cannot print, so a wait for absent text ends in an
    // error that names its script line.
    never.keys->poll(KeyWait::kOperator);
    ADD_FAILURE() << "the wait should have given up";
  } catch (const HarnessEnd& e) {
    EXPECT_EQ(e.status, kHarnessWaitFailed);
    EXPECT_NE(e.message.find("line 1"), std::string::npos);
  }
}

TEST(ScriptedKeys, UntilPressesUntilTheTextShows) {
  Harness h("until Down item 3");
  ignoreError(setScreenMode(h.screen, 12));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(h.keys->poll(KeyWait::kOperator).code, kScanDown);
  printText(h.screen, "item 3");
  EXPECT_THROW(h.keys->poll(KeyWait::kOperator), HarnessEnd);  // met, and the script is done
  EXPECT_TRUE(h.keys->finished());

  Harness endless("until Down never");
  int presses = 0;
  try {
    for (;;) {
      endless.keys->poll(KeyWait::kOperator);
      ++presses;
    }
  } catch (const HarnessEnd& e) {
    EXPECT_EQ(e.status, kHarnessWaitFailed);
  }
  // The hundredth press is the last; the poll after it throws and is not counted.
  EXPECT_EQ(presses, 100);

  // The 100th press gets its 20 ms to show its effect, like every press before it.
  Harness last("until Down done");
  ignoreError(setScreenMode(last.screen, 12));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(last.keys->poll(KeyWait::kOperator).code, kScanDown);
  EXPECT_TRUE(last.keys->poll(KeyWait::kBackground).none());  // the program is still at work
  printText(last.screen, "done");
  EXPECT_THROW(last.keys->poll(KeyWait::kOperator), HarnessEnd);  // met: the script is done
  EXPECT_TRUE(last.keys->finished());
}

TEST(ScriptedKeys, DumpShowsWhatTheKeyBeforeDid) {
  Harness h("keys a\ndump\nkeys b");
  ignoreError(setScreenMode(h.screen, 12));
  EXPECT_EQ(h.keys->poll(KeyWait::kOperator).code, 'a');
  printText(h.screen, "after a");
  EXPECT_EQ(h.keys->poll(KeyWait::kOperator).code, 'b');
  // rfind with position 0 is a test for a prefix. The dump is made at the poll after a, when the
  // program has already answered that key.
  EXPECT_EQ(h.dumps.str().rfind("--- screen ---\nafter a\n", 0), 0u) << h.dumps.str();
}

}  // namespace
}  // namespace tavi
