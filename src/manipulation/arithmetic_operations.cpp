// The dialogues of the array arithmetic: offset, scale, subtraction, shift, expansion, keyboard
// substitution and moving.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/array_history.h"
#include "core/menu_bar.h"
#include "manipulation/arithmetic.h"
#include "manipulation/operation_lines.h"
#include "manipulation/operations.h"
#include "manipulation/question_notes.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"
#include "platform/text/numbers.h"

namespace tavi {

using operation_lines::askArrays;
using operation_lines::finiteOrReported;
using operation_lines::printItems;
using operation_lines::printLine;
using operation_lines::reportOnItsLine;
using operation_lines::title;

namespace {

// A constant typed after the prompt and the answer marker; an empty answer is 0. The line input
// refuses what lies beyond the single range, so the value is finite.
float askConstant(Platform& p, std::string_view prompt) {
  return static_cast<float>(numericInput(p, prompt));
}

int roundedArrayNumber(float value) { return static_cast<int>(roundHalfEven(value)); }

}  // namespace

void verticalOffset(Workspace& ws, Platform& p) {
  title(p, "Add or subtract a constant from an array.");
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  const NotesScope note(
      p, {"The constant is added to every point between the cursors; a negative one subtracts",
          "0 or Enter alone: the top cursor (" + std::to_string(ws.Display.TopCursor) +
              ") less the source's value at the left cursor, so that point lands on the top "
              "cursor"});
  const float typed = askConstant(p, "Enter the constant, or enter 0 to add value of top cursor");
  const float added = addConstant(ws, s, d, typed);
  noteDetail(ws, detailNumber(added) + " added");
  printLine(p, added, " added to array ", s, " and stored in array ", d, ".");
}

void scaleByConstant(Workspace& ws, Platform& p) {
  title(p, "Multiply an array by a constant.");
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  const NotesScope note(
      p, {"Every point between the cursors is multiplied by the constant",
          "0 or Enter alone: the factor that stretches the source's range between the cursors "
          "onto the top and bottom cursors (" + std::to_string(ws.Display.BottomCursor) + " to " +
              std::to_string(ws.Display.TopCursor) + ")"});
  const float typed =
      askConstant(p, "Enter the constant, or hit ENTER to use top and bottom cursors");
  const std::optional<float> factor = scaleArray(ws, s, d, typed);
  if (!factor) {
    printLine(p, "Array ", s, " is flat between the cursors: no factor from the cursors.");
    printLine(p, "Array ", d, " is unchanged.");
    return;
  }
  noteDetail(ws, "times " + detailNumber(*factor));
  printLine(p, "Array ", s, " multiplied by ", *factor, " and placed in array ", d);
}

void spectralSubtraction(Workspace& ws, Platform& p) {
  title(p, "Spectral subtraction.");
  int16_t s = 0, d = 0;
  int t = 0;
  float constant = 0;
  for (;;) {
    printLine(p, "Spectral subtraction occurs as follows:");
    printLine(p, "(SOURCE array) - ((SECOND array) * CONSTANT)");
    s = AskSourceArray(ws, p);
    printItems(p, "Input the number of the second array ");
    {
      const NotesScope note(p, {"The array whose multiple is taken away from the source"});
      t = roundedArrayNumber(AskNumberInRange(p, 0, ws.MaxArray));
    }
    d = AskDestinationArray(ws, p);
    ws.Session.CurrentArray = d;
    {
      const NotesScope note(p, {"The factor of the second array; 1 takes it away whole, a "
                                "negative factor adds it"});
      constant = askConstant(p, "Enter the size of the constant ");
    }
    printLine(p, "Subtraction will occur as follows:");
    printLine(p, "Array (", d, ") = Array(", s, ") - (Array(", t, ") * ", constant, ")");
    printLine(p, "Hit RETURN key for OK, any other key to abort");
    static const std::vector<KeyHelp> kConfirmKeys = {
        {"Enter", "subtract as shown"}, {"Other keys", "nothing is subtracted: asked again"}};
    const StatusScope shown(p, "Hit RETURN key for OK, any other key to abort", kConfirmKeys);
    if (ReadKey(p) == kReadKeyEnter) break;
  }
  subtractArrays(ws, s, t, d, constant);
  noteDetail(ws, "less " + detailNumber(constant) + " x array " + std::to_string(t));
  const float percent = constant * 100;
  if (finiteOrReported(ws, p, percent))
    printLine(p, percent, "% of Array ", t, " subtracted from Array ", s);
  printLine(p, "and saved in Array ", d, ".");
}

void shiftSpectrum(Workspace& ws, Platform& p) {
  const PointRange r = cursorRange(ws);
  clearTextWindow(p.screen);
  printLine(p, "Shift spectrum from position ", r.left, " to ", r.right);
  const NotesScope note(p, {"Every point moves by the cursors' distance, " +
                                std::to_string(r.right - r.left) + " points (right cursor less left)"});
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  const int shift = shiftArray(ws, s, d);
  noteDetail(ws, "shifted " + std::to_string(shift) + " points");
  printLine(p, "Array ", s, " shifted ", shift, " units and stored in Array ", d, ".");
}

void expandSpectrum(Workspace& ws, Platform& p) {
  title(p, "Expand spectral data.");
  const NotesScope note(p, {"The points between the cursors are stretched over the whole "
                            "destination, which must be another array"});
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  while (s == d) {
    printLine(p, "Cannot expand into same array");
    askArrays(ws, p, s, d);
  }
  const ExpandResult result = expandArray(ws, s, d);
  switch (result.outcome) {
    case ExpandOutcome::kEmptyRange:
      printLine(p, "Cannot expand: the left cursor must stand left of the right cursor.");
      printLine(p, "Array ", d, " is unchanged.");
      return;
    case ExpandOutcome::kOnePoint:
      printLine(p, "Cannot expand array ", s, ": it holds one point only.");
      printLine(p, "Array ", d, " is unchanged.");
      return;
    default:
      break;
  }
  if (result.error != kNoError) reportOnItsLine(ws, p, result.error);
  const PointRange r = cursorRange(ws);
  printLine(p, "Array ", s, " expanded from ", static_cast<float>(r.left), " to ",
            static_cast<float>(r.right));
  printLine(p, "and stored in array ", d, ".");
}

void inputFromKeyboard(Workspace& ws, Platform& p) {
  title(p, "Data substitution routine.  Change data at RIGHT cursor.");
  const int16_t a = AskSourceArray(ws, p);
  const int right = cursorRange(ws).right;
  const int last = ws.ArrayHeaders[a].lastPoint;
  for (int i = std::max(0, right - 2); i <= std::min(last, right + 2); ++i) {
    const int value = ws.sample(a, i);
    if (i == right) {
      printLine(p, "Value of data at index ", right, " in Array ", a, " is ", value);
    } else {
      printItems(p, "Index ", i);
      printZone(p.screen);
      printLine(p, "Value ", value);
    }
  }
  ignoreError(locate(p.screen, 6, 1));  // the last line of the text window
  const NotesScope note(p, {"The new value of " + pointNote(ws, a, right) + " of array " +
                            std::to_string(a) + ", at the right cursor"});
  const float value = AskNumberInRange(p, -32768, 32767);
  substituteSample(ws, a, value);
  noteDetail(ws, "point " + std::to_string(right) + " set to " + std::to_string(ws.sample(a, right)));
  // The changed array is redrawn when it is shown, current or not.
  MarkIfShown(ws, a);
}

void moveData(Workspace& ws, Platform& p) {
  title(p, "Move an array");
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  copyArray(ws, s, d);
  printLine(p, "Array ", s, " moved to Array ", d, ".");
}

}  // namespace tavi
