#include "platform/input/line_input.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

// Blanks the last echoed character and leaves the cursor on it.
void eraseLastCharacter(Screen& s) {
  int line = cursorLine(s);
  int column = cursorColumn(s);
  if (s.wrap_pending) {
    column = s.geometry.text_columns;
  } else if (column > 1) {
    --column;
  } else if (line > s.window_top) {
    --line;
    column = s.geometry.text_columns;
  } else {
    return;
  }
  // One cell back from where the cursor was: still on the screen.
  ignoreError(locate(s, line, column));
  printText(s, " ");
  ignoreError(locate(s, line, column));
}

}  // namespace

namespace {

const std::vector<KeyHelp> kLineKeys = {
    {"Characters", "type the answer"},
    {"Backspace", "erase the last character"},
    {"Esc", "erase the whole answer"},
    {"Enter", "give the answer"},
};

// The same while a way out is open.
const std::vector<KeyHelp> kLineKeysWithWayOut = {
    {"Characters", "type the answer"},
    {"Backspace", "erase the last character"},
    {"Esc", "erase the whole answer; on an empty answer leave: back to the menu, nothing changed"},
    {"Enter", "give the answer"},
};

// The question the operator answers, as the screen shows it: the cursor's row up to the cursor
// (a prompt is often printed before the input is called).
std::string questionOnScreen(const Screen& s) {
  const int row = s.cursor_line - 1, columns = s.geometry.text_columns;
  if (row < 0 || row >= s.geometry.text_rows || s.text.size() < static_cast<size_t>((row + 1) * columns))
    return {};
  const auto first = s.text.begin() + static_cast<std::ptrdiff_t>(row) * columns;
  std::string text(first, first + std::clamp(s.cursor_column - 1, 0, columns));
  for (char& c : text)
    if (c == '\0') c = ' ';
  const size_t from = text.find_first_not_of(' ');
  if (from == std::string::npos) return "Answer";
  return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

}  // namespace

std::string lineInput(Platform& p, std::string_view prompt, AnswerMarker marker) {
  printText(p.screen, prompt);
  if (marker == AnswerMarker::kShown) printText(p.screen, "? ");
  const StatusScope shown(p, p.status ? questionOnScreen(p.screen) : std::string(),
                          p.waysOut > 0 ? kLineKeysWithWayOut : kLineKeys);
  std::string answer;
  for (;;) {
    const KeyPress key = p.keys.poll(KeyWait::kOperator);
    if (key.kind != KeyPress::kCharacter) continue;  // extended keys do not edit here
    const uint8_t c = key.code;
    if (c == kKeyEnter) {
      printLineEnd(p.screen);
      return answer;
    }
    if (c == kKeyBackspace) {
      if (!answer.empty()) {
        answer.pop_back();
        eraseLastCharacter(p.screen);
      }
    } else if (c == kKeyEscape) {
      if (answer.empty() && p.waysOut > 0) {
        printLineEnd(p.screen);
        throw QuestionLeft{};
      }
      while (!answer.empty()) {
        answer.pop_back();
        eraseLastCharacter(p.screen);
      }
    } else if (c >= 32 && answer.size() < kMaxLineInput) {
      answer.push_back(static_cast<char>(c));
      printText(p.screen, std::string_view(answer).substr(answer.size() - 1));
    }
  }
}

double numericInput(Platform& p, std::string_view prompt, AnswerMarker marker) {
  const NotesScope note(p, {"Enter alone answers 0"});
  for (;;) {
    const std::string answer = lineInput(p, prompt, marker);
    double value = 0;
    if (parseNumericAnswer(answer, value)) return value;
    printText(p.screen, "Redo from start");
    printLineEnd(p.screen);
  }
}

}  // namespace tavi
