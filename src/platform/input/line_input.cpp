#include "platform/input/line_input.h"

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

// The prompt in the panel while it waits; what the panel showed before comes back after it.
struct PromptContext {
  Platform& p;
  std::string context;
  std::vector<KeyHelp> keys;
  PromptContext(Platform& platform, std::string_view prompt) : p(platform) {
    if (!p.status) return;
    context = p.status->context;
    keys = p.status->keys;
    std::string shown(prompt);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    showContext(p, shown.empty() ? std::string_view("Answer") : std::string_view(shown), kLineKeys);
  }
  ~PromptContext() {
    if (p.status) showContext(p, context, keys);
  }
  PromptContext(const PromptContext&) = delete;
  PromptContext& operator=(const PromptContext&) = delete;
};

}  // namespace

std::string lineInput(Platform& p, std::string_view prompt, AnswerMarker marker) {
  const PromptContext shown(p, prompt);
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
