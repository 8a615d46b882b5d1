/*
 * Plays scripted keystrokes into lineInput and numericInput and compares both the returned answer
 * and the rows left on the screen.
 */
#include "platform/input/line_input.h"

#include <gtest/gtest.h>

#include "rigs/test_platform.h"

namespace tavi {
namespace {

TEST(LineInput, EchoEditAndEnd) {
  struct Case {
    const char* script;
    const char* answer;
    const char* shown;  // row 1 afterwards
  };
  const Case cases[] = {
      {"line Ada", "Ada", "Name? Ada"},
      {"type Adx\nkeys Backspace\nline a", "Ada", "Name? Ada"},
      {"keys Backspace Backspace\nline ok", "ok", "Name? ok"},         // nothing to erase
      {"type wrong\nkeys Esc\nline right", "right", "Name? right"},    // Escape clears the line
      {"type a\nkeys Ctrl-B Up F1 Del\nline b", "ab", "Name? ab"},     // control and extended keys ignored
      {"line", "", "Name?"},
  };
  for (const Case& c : cases) {
    TestPlatform t(c.script);
    ignoreError(setScreenMode(t.screen, 12));
    EXPECT_EQ(lineInput(t.p(), "Name"), c.answer) << c.script;
    EXPECT_EQ(t.row(1), c.shown) << c.script;
    EXPECT_EQ(cursorLine(t.screen), 2) << c.script;  // Enter ends the line
  }
}

TEST(LineInput, LongAnswersWrapAndStopAtTheLimit) {
  // 300 characters are typed but at most kMaxLineInput are kept; had the surplus been stored,
  // Backspace would leave 299.
  TestPlatform t("type " + std::string(300, 'x') + "\nkeys Backspace\nline");
  ignoreError(setScreenMode(t.screen, 12));
  // Six rows leave room for the four used, so nothing scrolls.
  ignoreError(setTextWindow(t.screen, 1, 6));
  const std::string answer = lineInput(t.p(), "", AnswerMarker::kNone);
  EXPECT_EQ(answer, std::string(kMaxLineInput - 1, 'x'));
  EXPECT_EQ(t.row(1), std::string(80, 'x'));
  EXPECT_EQ(t.row(4), std::string(14, 'x'));  // 254 characters over four lines
}

TEST(NumericInput, RedoFromStartAndEmptyIsZero) {
  // The first call eats three lines: 12abc is no number, 1e39 is beyond the single range, and -2.5
  // is taken with its blanks. The bare line is left for the second call, where an empty answer
  // counts as zero.
  TestPlatform t("line 12abc\nline 1e39\nline  -2.5 \nline");
  ignoreError(setScreenMode(t.screen, 12));
  EXPECT_EQ(numericInput(t.p(), "Scans"), -2.5);
  EXPECT_EQ(t.row(1), "Scans? 12abc");
  EXPECT_EQ(t.row(2), "Redo from start");
  EXPECT_EQ(t.row(4), "Redo from start");
  EXPECT_EQ(numericInput(t.p(), "Scans"), 0.0);
}

}  // namespace
}  // namespace tavi
