// " Fit hyperfine pattern": an isotropic pattern of up to three groups of equivalent nuclei,
// to first order, fitted between the cursors.
#include <cmath>
#include <string>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "analysis/fit_progress.h"
#include "analysis/fit_record.h"
#include "analysis/hyperfine_fit.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"

namespace tavi {

using namespace analysis_dialogue;

namespace {

// Nuclear spins are half-integers: anything else is asked again.
int askTwiceSpin(Platform& p, const std::string& prompt) {
  for (;;) {
    const double twice = 2 * askReal(p, prompt, 0.5, 3.5);
    if (twice == std::round(twice)) return static_cast<int>(twice);
  }
}

}  // namespace

void fitHyperfineOperation(Workspace& ws, Platform& p) {
  const int16_t s = askSource(ws, p);
  if (!fieldAxisOrTold(ws, p, s)) return;
  HyperfineFitRequest request;
  const int groups = askCount(p, "Number of groups of equivalent nuclei (1 - 3) ", "Number of groups",
                              1, kMostNuclearGroups);
  for (int k = 1; k <= groups; ++k) {
    const std::string group = "Group " + std::to_string(k) + ": ";
    NuclearGroup g;
    g.count = askCount(p, group + "number of nuclei (1 - 12) ", "Number of nuclei", 1,
                       kMostEquivalentNuclei);
    g.twiceSpin = askTwiceSpin(p, group + "nuclear spin I (0.5 - 3.5) ");
    g.coupling = askReal(p, group + "start value of a in G ", -1e4, 1e4);
    request.groups.push_back(g);
  }
  // The size of the pattern before anything else is asked: a fit's time grows with it.
  const SpectrumRange range = fitRange(ws, s);
  const int points = range.last - range.first + 1;
  const long lines = hyperfineLineCount(request.groups);
  ClearLine(p, 2);
  printText(p.screen, "The pattern has " + std::to_string(lines) + " lines; a fit over " +
                          std::to_string(points) + " points takes at most " +
                          std::to_string(mostPatternLines(points)));
  request.shape = askShape(p);
  const FitDestinations to = askFitDestinations(ws, p);
  FitControl control;
  HyperfineFitResult result;
  runWatchedFit(ws, p, control, [&](FitControl& c) {
    request.control = &c;
    result = fitHyperfinePattern(range, request);
  });

  startReport(p);
  const std::string title = "Hyperfine pattern of array " + std::to_string(s) + ", points " +
                            std::to_string(range.first) + " to " + std::to_string(range.last) +
                            ", line positions to first order";
  reportLine(p, title);
  if (result.status == FitStatus::tooLarge) {
    reportLine(p, "The pattern has " + std::to_string(result.lines) + " lines; a fit over " +
                      std::to_string(points) + " points takes at most " +
                      std::to_string(result.mostLines) + ": nothing is fitted.");
    return;
  }
  if (const std::string failure = fitFailure(result.status); !failure.empty()) {
    reportLine(p, failure);
    return;
  }
  for (size_t k = 0; k < request.groups.size(); ++k) {
    const NuclearGroup& g = request.groups[k];
    const std::string spin = g.twiceSpin % 2 == 0 ? std::to_string(g.twiceSpin / 2)
                                                  : std::to_string(g.twiceSpin) + "/2";
    reportParts(p,
                {estimateText("a" + std::to_string(k + 1) + " =", result.couplings[k].gauss, "G"),
                 estimateText("", result.couplings[k].megahertz, "MHz"),
                 std::to_string(g.count) + " x I = " + spin},
                5);
  }
  reportParts(p, {estimateText("g =", result.g, ""), estimateText("B0 =", result.centre, "G")}, 0);
  reportParts(p, {estimateText("dBpp =", result.widthPp, "G"),
                  estimateText("area =", result.area, "counts x G^2")},
              0);
  if (request.shape == LineShape::pseudoVoigt)
    reportLine(p, estimateText("Lorentzian fraction =", result.fraction, ""));
  reportLine(p, "RMS residual = " + fixed(result.fit.residualRms, 2) + " counts");
  reportLine(p, "Points = " + std::to_string(result.fit.points) + ", pattern lines = " +
                    std::to_string(result.lines));
  reportVerdict(p, result.fit.verdict);
  if (!result.anotherMinimum.empty()) reportSentence(p, result.anotherMinimum);
  storeFit(ws, s, to, range, result.fit);
  const FitRecord record = hyperfineFitRecord(range, s, request, result, title);
  ws.Analysis.LastFitCsv = fitCsv(record);
  ws.Analysis.LastFitPlot = fitPlot(record);
}

}  // namespace tavi
