#include "analysis/analysis_dialogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/menu_bar.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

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
  const int16_t last = ws.ArrayHeaders[a].lastPoint > 0 ? ws.ArrayHeaders[a].lastPoint : ws.MaxPoint;
  return {&ws.SpectrumData[static_cast<size_t>(a) * (ws.MaxPoint + 1)],
          static_cast<size_t>(std::min(last, ws.MaxPoint)) + 1};
}

bool fieldAxisOrTold(const Workspace& ws, Platform& p, int a) {
  const ArrayHeader& h = ws.ArrayHeaders[a];
  if (h.fieldCenter != 0 && h.fieldSweep != 0 && h.frequency != 0 && h.lastPoint > 0) return true;
  ClearLine(p, 1);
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

std::string significant4(double value, int& decimals) {
  if (value == 0 || !std::isfinite(value)) {
    decimals = 3;
    return fixed(value, decimals);
  }
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  decimals = std::max(0, 3 - exponent);
  // Beyond four integer digits the figure is rounded to its fourth digit.
  const double unit = std::pow(10.0, std::max(0, exponent - 3));
  return fixed(std::round(value / unit) * unit, decimals);
}

}  // namespace tavi::analysis_dialogue

#include "manipulation/analysis.h"
#include "manipulation/arithmetic.h"

namespace tavi::analysis_dialogue {

std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string figure(std::string_view label, const std::string& value, size_t valueWidth,
                   const std::string& error, std::string_view unit) {
  std::string text(label);
  text += ' ';
  if (value.size() < valueWidth) text.append(valueWidth - value.size(), ' ');
  text += value + " +- " + error;
  if (!unit.empty()) text += std::string(" ") + std::string(unit);
  return text;
}

LineShape askShape(Platform& p) {
  switch (askInteger(p, "Line shape: 1 Lorentzian, 2 Gaussian, 3 pseudo-Voigt ", 1, 3)) {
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
  }
  return "";
}

}  // namespace tavi::analysis_dialogue
