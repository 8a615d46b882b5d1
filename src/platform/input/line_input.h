#pragma once
// Line input over the non-waiting keyboard: prompt, answer marker, echo, Backspace editing,
// Enter ends. Common code for every backend.
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tavi {

// Thrown by a line input when the operator presses Esc on an empty answer while a way out is
// open: the command asking is left, and whoever opened the way out takes the operator back.
struct QuestionLeft {};

// While it lives, Esc on an empty answer leaves the question (throws QuestionLeft); outside one
// Esc only erases the answer, as it always did.
struct WayOut {
  explicit WayOut(Platform& p) : p_(p) { ++p_.waysOut; }
  ~WayOut() { --p_.waysOut; }
  WayOut(const WayOut&) = delete;
  WayOut& operator=(const WayOut&) = delete;

 private:
  Platform& p_;
};

enum class AnswerMarker { kShown, kNone };

// The longest answer a line input takes; further characters are not accepted.
inline constexpr std::size_t kMaxLineInput = 255;

// Prints the prompt (and "? " unless kNone), reads one edited line, and ends the line on Enter.
std::string lineInput(Platform& p, std::string_view prompt, AnswerMarker marker = AnswerMarker::kShown);

// Numeric line input: an answer that is not a number prints "Redo from start" and asks again;
// an empty answer is 0.
double numericInput(Platform& p, std::string_view prompt, AnswerMarker marker = AnswerMarker::kShown);

}  // namespace tavi
