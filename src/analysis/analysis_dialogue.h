#pragma once
// What the dialogues of the EPR ANALYSIS MENU share: prompts on line 1, the report on the whole
// screen, fixed-decimal figures, and the refusal of a header without a field axis.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/fit.h"
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi::analysis_dialogue {

// Line 1 cleared, the text, then a number asked until it lies from low to high, rounded.
int askInteger(Platform& p, std::string_view prompt, int low, int high);
// The same for a real number.
double askReal(Platform& p, std::string_view prompt, double low, double high);
// Line 1 cleared, then the system's source-array question.
int16_t askSource(Workspace& ws, Platform& p);

// The samples of array a that hold data: 0 to lastPoint (0 to MaxPoint while it is unset).
std::span<const int16_t> samplesOf(const Workspace& ws, int a);

// The header of array a has a field centre, a sweep and a frequency; otherwise the operator is
// told ("Field axis not set for array a: enter it with Comments") and false returned.
bool fieldAxisOrTold(const Workspace& ws, Platform& p, int a);

// The whole screen cleared for the report, the cursor on line 1.
void startReport(Platform& p);
// One line of the report.
void reportLine(Platform& p, std::string_view text);

// value with the given decimals.
std::string fixed(double value, int decimals);

}  // namespace tavi::analysis_dialogue

namespace tavi::analysis_dialogue {

// text padded with blanks to width columns (never cut), for aligned report columns.
std::string padded(std::string text, size_t width);

// The shape question of the fits; the shape the answer names.
LineShape askShape(Platform& p);

// The two destination questions of the fits; -1 for none.
struct FitDestinations {
  int curve = -1;
  int residual = -1;
};
FitDestinations askFitDestinations(Workspace& ws, Platform& p);

// The end points of the baselines of a double integral, from 1 to what the cursors' range
// takes; none when the cursors are too close together for one (the operator is told).
std::optional<int> askBaselineEndPoints(Workspace& ws, Platform& p);

// The fitted range: the cursors' points within the array's data.
SpectrumRange fitRange(const Workspace& ws, int a);

// The fitted curve and the residual into their arrays, each a copy of s first, so that outside
// the range the curve is the data and the residual 0, and everywhere curve + residual = data.
// The arrays written are marked for a redraw; the curve's becomes the current array.
void storeFit(Workspace& ws, int s, const FitDestinations& to, const SpectrumRange& range,
              const FitCurves& fit);

// The report's line for a fit that gave no result, or "" when it fitted.
std::string fitFailure(FitStatus status);

// A whole number asked until it lies from low to high; any other answer (out of range, a
// fraction, not a number) is told on line 2 as "<name> is <low> to <high>" and asked again.
int askCount(Platform& p, std::string_view prompt, std::string_view name, int low, int high);

// "label value +- error unit": the error to two significant digits and the value to the same
// decimals; "at its bound" for a figure fixed at a bound, "not determined: ..." for an error the
// data do not give, the value alone for a figure the model fixes (error 0). Figures too large for
// fixed decimals are printed with an exponent.
std::string estimateText(std::string_view label, const Estimate& e, std::string_view unit);

// Report lines, each within 80 columns: the parts joined by three blanks while they fit, the
// rest on the next line after the indent.
void reportParts(Platform& p, const std::vector<std::string>& parts, size_t indent);

// A sentence as report rows within 80 columns: whole when it fits, else broken at blanks, the
// rows after the first indented by two.
std::vector<std::string> sentenceRows(std::string_view text);
void reportSentence(Platform& p, std::string_view text);

// The verdict's lines: the noise and the reduced chi-square, then the verdict itself.
void reportVerdict(Platform& p, const Verdict& verdict);

}  // namespace tavi::analysis_dialogue
