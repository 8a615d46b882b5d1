#include "analysis/analysis_dialogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/menu_bar.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/input/line_input.h"
#include "platform/status/status.h"
#include "platform/text/numbers.h"

namespace tavi::analysis_dialogue {

int askInteger(Platform& p, std::string_view prompt, int low, int high) {
  return static_cast<int>(std::lround(askReal(p, prompt, low, high)));
}

double askReal(Platform& p, std::string_view prompt, double low, double high) {
  ClearLine(p, 1);
  printText(p.screen, prompt);
  return AskRealInRange(p, low, high);
}

int16_t askSource(Workspace& ws, Platform& p) {
  ClearLine(p, 1);
  return AskSourceArray(ws, p);
}

std::span<const int16_t> samplesOf(const Workspace& ws, int a) {
  // lastPoint 0 is an array of one point (every header starts at MaxPoint).
  const int16_t last = std::clamp<int16_t>(ws.ArrayHeaders[a].lastPoint, 0, ws.MaxPoint);
  return {&ws.SpectrumData[static_cast<size_t>(a) * (ws.MaxPoint + 1)], static_cast<size_t>(last) + 1};
}

bool fieldAxisOrTold(const Workspace& ws, Platform& p, int a) {
  const ArrayHeader& h = ws.ArrayHeaders[a];
  if (h.fieldCenter != 0 && h.fieldSweep != 0 && h.frequency != 0 && h.lastPoint > 0) return true;
  ClearLine(p, 1);
  if (h.lastPoint <= 0)
    printText(p.screen, "Array " + std::to_string(a) + " holds 1 point: too few to fit");
  else
    printText(p.screen, "Field axis not set for array " + std::to_string(a) +
                            ": enter it with Comments");
  printLineEnd(p.screen);
  return false;
}

void startReport(Platform& p) {
  clearScreen(p.screen);
  ignoreError(locate(p.screen, 1, 1));
}

void reportLine(Platform& p, std::string_view text) {
  printText(p.screen, text);
  printLineEnd(p.screen);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace tavi::analysis_dialogue

#include "manipulation/analysis.h"
#include "manipulation/arithmetic.h"

namespace tavi::analysis_dialogue {

std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

LineShape askShape(Platform& p) {
  switch (askCount(p, "Line shape: 1 Lorentzian, 2 Gaussian, 3 pseudo-Voigt ", "Line shape", 1, 3)) {
    case 1: return LineShape::lorentzian;
    case 2: return LineShape::gaussian;
    default: return LineShape::pseudoVoigt;
  }
}

FitDestinations askFitDestinations(Workspace& ws, Platform& p) {
  FitDestinations to;
  const NotesScope note(p, {"The array is written: the fit between the cursors, the source's "
                            "own points outside; a negative number stores nothing"});
  const int curve =
      askInteger(p, "Array for the fitted curve (negative for none) ", -32768, ws.MaxArray);
  const int residual =
      askInteger(p, "Array for the residual (negative for none) ", -32768, ws.MaxArray);
  to.curve = curve < 0 ? -1 : curve;
  to.residual = residual < 0 ? -1 : residual;
  return to;
}

std::optional<int> askBaselineEndPoints(Workspace& ws, Platform& p) {
  const float bound = endPointBound(ws);
  if (bound < 1) {
    ClearLine(p, 1);
    reportLine(p, "The cursors are too close together for a baseline: nothing is counted.");
    return std::nullopt;
  }
  return askInteger(p, "Number of points at each end for the baselines ", 1, static_cast<int>(std::floor(bound)));
}

SpectrumRange fitRange(const Workspace& ws, int a) {
  const std::span<const int16_t> samples = samplesOf(ws, a);
  const int last = static_cast<int>(samples.size()) - 1;
  const PointRange r = cursorRange(ws);
  return {samples, &ws.ArrayHeaders[a], std::min({r.left, r.right, last}),
          std::min(std::max(r.left, r.right), last)};
}

void storeFit(Workspace& ws, int s, const FitDestinations& to, const SpectrumRange& range,
              const FitCurves& fit) {
  // The data first: s may be one of the destinations.
  const std::vector<int16_t> data(range.samples.begin(), range.samples.end());
  std::vector<int16_t> curve = data, residual(data.size(), 0);
  for (int i = range.first; i <= range.last; ++i) {
    curve[i] = saturatingStore(static_cast<float>(fit.curve[i - range.first]));
    residual[i] = saturatingStore(static_cast<float>(data[i] - curve[i]));
  }
  const auto store = [&](int d, const std::vector<int16_t>& values) {
    if (d < 0) return;
    copyArray(ws, s, d);
    for (size_t i = 0; i < values.size(); ++i) ws.sample(d, static_cast<int>(i)) = values[i];
    MarkIfShown(ws, d);
  };
  store(to.residual, residual);
  store(to.curve, curve);
  if (to.curve >= 0) ws.Session.CurrentArray = static_cast<int16_t>(to.curve);
}

std::string fitFailure(FitStatus status) {
  switch (status) {
    case FitStatus::fitted: return "";
    case FitStatus::noFieldAxis: return "The array has no field axis: nothing is fitted.";
    case FitStatus::rangeTooShort:
      return "Too few points between the cursors for the fit: nothing is fitted.";
    case FitStatus::badRequest: return "The fit cannot take these values: nothing is fitted.";
    case FitStatus::failed: return "The fit found no solution: nothing is stored.";
    case FitStatus::withinNoise: return kWithinNoiseLine;
    case FitStatus::stopped: return "Fit stopped: nothing is stored.";
    case FitStatus::tooLarge: return "The pattern is too large to fit: nothing is fitted.";
  }
  return "";
}

int askCount(Platform& p, std::string_view prompt, std::string_view name, int low, int high) {
  for (;;) {
    ClearLine(p, 1);
    printText(p.screen, prompt);
    std::string text;
    while (text.empty()) text = lineInput(p, "");
    const double value = numericValue(text);
    if (value >= low && value <= high && value == std::floor(value)) {
      ClearLine(p, 2);
      ignoreError(locate(p.screen, 1, 1));
      return static_cast<int>(value);
    }
    ClearLine(p, 2);
    printText(p.screen, std::string(name) + " is " + std::to_string(low) + " to " + std::to_string(high));
  }
}

namespace {

// The decimals that show an error to two significant digits; none for an error of 10 or more.
int decimalsForError(double error) {
  const int exponent = static_cast<int>(std::floor(std::log10(error)));
  int decimals = std::max(0, 1 - exponent);
  // 0.0996 to two digits is 0.10: one decimal fewer.
  const double rounded = std::round(error * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
  if (decimals > 0 && rounded >= 10 * std::pow(10.0, exponent)) --decimals;
  return decimals;
}

// A figure with an exponent: the mantissa to the digits its error needs.
std::string exponentText(double value, int significant) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*E", std::clamp(significant - 1, 1, 12), value);
  return text;
}

}  // namespace

std::string estimateText(std::string_view label, const Estimate& e, std::string_view unit) {
  std::string text(label);
  if (!text.empty()) text += ' ';
  const std::string suffix = unit.empty() ? "" : " " + std::string(unit);
  const double magnitude = std::fabs(e.value);
  if (e.atBound) return text + fixed(e.value, 4) + suffix + " at its bound";
  if (!std::isfinite(e.error)) {
    const std::string value = magnitude >= 1e7 ? exponentText(e.value, 4) : fixed(e.value, 4);
    return text + value + suffix + ", error not determined: the data do not fix it";
  }
  if (e.error == 0) return text + (magnitude >= 1e7 ? exponentText(e.value, 4) : fixed(e.value, 4)) + suffix;
  const int decimals = decimalsForError(e.error);
  if (magnitude >= 1e7 || e.error >= 1e6 || decimals > 9) {
    // The value to the digit of the error's second: as many significant digits as that takes.
    const int exponentValue = magnitude > 0 ? static_cast<int>(std::floor(std::log10(magnitude))) : 0;
    const int exponentError = static_cast<int>(std::floor(std::log10(e.error)));
    return text + exponentText(e.value, std::max(2, exponentValue - exponentError + 2)) + " +- " +
           exponentText(e.error, 2) + suffix;
  }
  if (decimals == 0 && e.error >= 100) {
    // Both to the error's second digit: 4305 +- 123 is 4310 +- 120.
    const double unit = std::pow(10.0, std::floor(std::log10(e.error)) - 1);
    return text + fixed(std::nearbyint(e.value / unit) * unit, 0) + " +- " +
           fixed(std::nearbyint(e.error / unit) * unit, 0) + suffix;
  }
  return text + fixed(e.value, decimals) + " +- " + fixed(e.error, decimals) + suffix;
}

void reportParts(Platform& p, const std::vector<std::string>& parts, size_t indent) {
  constexpr size_t kColumns = 79;  // the 80th column would wrap the cursor onto the next row
  std::string line;
  for (const std::string& part : parts) {
    if (!line.empty() && line.size() + 3 + part.size() > kColumns) {
      reportLine(p, line);
      line = std::string(indent, ' ');
    }
    if (!line.empty() && line.find_first_not_of(' ') != std::string::npos) line += "   ";
    line += part;
  }
  if (!line.empty()) reportLine(p, line);
}

std::vector<std::string> sentenceRows(std::string_view text) {
  constexpr size_t kColumns = 79;  // as reportParts
  std::vector<std::string> rows;
  std::string row;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (!row.empty() && row.size() + 1 + word.size() > kColumns) {
      rows.push_back(row);
      row = "  ";
    } else if (!row.empty()) {
      row += ' ';
    }
    row += word;
    at = end + 1;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

void reportSentence(Platform& p, std::string_view text) {
  for (const std::string& row : sentenceRows(text)) reportLine(p, row);
}

void reportVerdict(Platform& p, const Verdict& verdict) {
  reportLine(p, "Noise (measured) = " + TwoSignificant(verdict.noise) + " counts, reduced chi-square = " +
                    TwoSignificant(verdict.reducedChiSquare));
  reportLine(p, verdict.line);
}

}  // namespace tavi::analysis_dialogue
