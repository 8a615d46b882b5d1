#include "platform/input/line_input.h"

#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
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

std::string lineInput(Platform& p, std::string_view prompt, AnswerMarker marker) {
  printText(p.screen, prompt);
  if (marker == AnswerMarker::kShown) printText(p.screen, "? ");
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
  for (;;) {
    const std::string answer = lineInput(p, prompt, marker);
    double value = 0;
    if (parseNumericAnswer(answer, value)) return value;
    printText(p.screen, "Redo from start");
    printLineEnd(p.screen);
  }
}

}  // namespace tavi
