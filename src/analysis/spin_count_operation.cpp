// " Spin count": the spins of a sample against a standard of known spin number, from the two
// double integrals between the cursors and the conditions in the two headers.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "analysis/spin_count.h"
#include "core/menu_bar.h"
#include "manipulation/analysis.h"
#include "manipulation/arithmetic.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"

namespace tavi {

using namespace analysis_dialogue;

namespace {

std::string scientific(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4E", value);
  return text;
}

// A header factor that is 0 is refused by its name.
bool setOrTold(Platform& p, float value, const char* name, int a) {
  if (value != 0) return true;
  ClearLine(p, 1);
  printText(p.screen, std::string(name) + " of array " + std::to_string(a) + " is not set");
  printLineEnd(p.screen);
  return false;
}

bool factorsOrTold(const Workspace& ws, Platform& p, int a) {
  const ArrayHeader& h = ws.ArrayHeaders[a];
  return setOrTold(p, h.recGain, "Receiver gain", a) &&
         setOrTold(p, h.modAmp, "Modulation amplitude", a) && setOrTold(p, h.power, "Power", a);
}

// 0 stands for S = 1/2.
double askSpin(Platform& p, std::string_view prompt) {
  const double s = askReal(p, prompt, 0, 10);
  return s == 0 ? 0.5 : s;
}

// 0 stands for equal.
double askRatio(Platform& p, std::string_view prompt) {
  const double r = askReal(p, prompt, 0, 1e9);
  return r == 0 ? 1 : r;
}

std::string refusalText(const SpinCountRefusal& r) {
  const std::string of = " of array " + std::to_string(r.array);
  switch (r.need) {
    case SpinCountNeed::settledBaseline:
      return "A baseline" + of + " does not settle: nothing is counted.";
    case SpinCountNeed::doubleIntegral: return "The double integral" + of + " is 0: nothing is counted.";
    case SpinCountNeed::range: return "The range or the end points do not fit array " + std::to_string(r.array) + ".";
    case SpinCountNeed::positiveIntegral:
      return r.standard ? "the standard's double integral is negative: no signal, or a baseline to correct"
                        : "the sample's double integral is negative: no signal, or a baseline to correct";
    default: return "The values" + of + " cannot be counted.";
  }
}

void factorLine(Platform& p, const char* name, const std::string& sample, const std::string& standard,
                double factor) {
  reportLine(p, padded(name, 13) + padded("sample " + sample, 22) + padded("standard " + standard, 24) +
                    "factor " + fixed(factor, 4));
}

}  // namespace

void spinCountOperation(Workspace& ws, Platform& p) {
  SpinCountRequest request;
  ClearLine(p, 1);
  request.sample.array = AskArrayNumber(ws, p, "Input the sample array number (0 -");
  if (!fieldAxisOrTold(ws, p, request.sample.array) || !factorsOrTold(ws, p, request.sample.array))
    return;
  ClearLine(p, 1);
  request.standard.array = AskArrayNumber(ws, p, "Input the standard array number (0 -");
  if (!fieldAxisOrTold(ws, p, request.standard.array) ||
      !factorsOrTold(ws, p, request.standard.array))
    return;
  request.standardSpins = askReal(p, "Number of spins in the standard ", 1e-30, 1e30);
  const std::optional<int> endPoints = askBaselineEndPoints(ws, p);
  if (!endPoints) return;
  const int n = *endPoints;
  request.sample.spin = askSpin(p, "Spin S of the sample (0 for 1/2) ");
  request.standard.spin = askSpin(p, "Spin S of the standard (0 for 1/2) ");
  request.sample.temperature = askRatio(p, "Temperature of sample / standard (0 for equal) ");
  request.standard.temperature = 1;
  request.sample.qualityFactor = askRatio(p, "Q of sample / standard (0 for equal) ");
  request.standard.qualityFactor = 1;
  const double volume = askReal(p, "Sample volume in microlitres (0 for none) ", 0, 1e9);
  if (volume > 0) request.sampleVolume = volume;
  const PointRange r = cursorRange(ws);
  for (SpinCountSpectrum* s : {&request.sample, &request.standard}) {
    clipToArray(*s, r.left, r.right, static_cast<int>(samplesOf(ws, s->array).size()) - 1);
    s->endPoints = n;
  }
  const SpinCount count = countSpins(ws, request);

  startReport(p);
  reportLine(p, "Spin count of array " + std::to_string(request.sample.array) +
                    " against standard array " + std::to_string(request.standard.array) +
                    ", points " + std::to_string(request.sample.first) + " to " +
                    std::to_string(request.sample.last) + ", " + std::to_string(n) +
                    " end points");
  if (request.standard.first != request.sample.first || request.standard.last != request.sample.last)
    reportLine(p, "Standard array " + std::to_string(request.standard.array) + ": points " +
                      std::to_string(request.standard.first) + " to " +
                      std::to_string(request.standard.last));
  if (count.refusal) {
    reportLine(p, refusalText(*count.refusal));
    return;
  }
  const ArrayHeader& h = ws.ArrayHeaders[request.sample.array];
  const ArrayHeader& hs = ws.ArrayHeaders[request.standard.array];
  const auto spinFactor = [](double s) { return s * (s + 1); };
  factorLine(p, "gain", scientific(h.recGain), scientific(hs.recGain),
             static_cast<double>(hs.recGain) / h.recGain);
  factorLine(p, "modulation", fixed(h.modAmp, 4) + " G", fixed(hs.modAmp, 4) + " G",
             static_cast<double>(hs.modAmp) / h.modAmp);
  factorLine(p, "power", fixed(h.power, 4) + " mW", fixed(hs.power, 4) + " mW",
             std::sqrt(static_cast<double>(hs.power) / h.power));
  factorLine(p, "g", fixed(count.sampleG, 5), fixed(count.standardG, 5),
             count.standardG / count.sampleG);
  factorLine(p, "spin", fixed(request.sample.spin, 1), fixed(request.standard.spin, 1),
             spinFactor(request.standard.spin) / spinFactor(request.sample.spin));
  reportLine(p, padded("temperature", 13) + padded("sample / standard " + fixed(request.sample.temperature, 4), 46) +
                    "factor " + fixed(request.sample.temperature, 4));
  reportLine(p, padded("Q", 13) + padded("sample / standard " + fixed(request.sample.qualityFactor, 4), 46) +
                    "factor " + fixed(1 / request.sample.qualityFactor, 4));
  // Scaled arrays are counted on their values: each sample times its comment's factor.
  const bool scaled = count.sampleValueFactor != 1 || count.standardValueFactor != 1;
  if (scaled)
    factorLine(p, "values x", scientific(count.sampleValueFactor),
               scientific(count.standardValueFactor),
               count.sampleValueFactor / count.standardValueFactor);
  const char* unit = scaled ? " (values x G^2)" : " (counts x G^2)";
  reportLine(p, "Double integral of sample =   " + scientific(count.sampleValueIntegral) + unit);
  reportLine(p, "Double integral of standard = " + scientific(count.standardValueIntegral) + unit);
  reportLine(p, "Spins in sample = " + scientific(count.spins));
  if (count.concentration)
    reportLine(p, "Concentration = " + scientific(*count.concentration) + " umol/L");
}

}  // namespace tavi
