// " Fit hyperfine pattern": an isotropic pattern of up to three groups of equivalent nuclei,
// to first order, fitted between the cursors.
#include <cmath>
#include <string>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "analysis/hyperfine_fit.h"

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
  const int groups =
      askInteger(p, "Number of groups of equivalent nuclei (1 - 3) ", 1, kMostNuclearGroups);
  for (int k = 1; k <= groups; ++k) {
    const std::string group = "Group " + std::to_string(k) + ": ";
    NuclearGroup g;
    g.count = askInteger(p, group + "number of nuclei (1 - 12) ", 1, kMostEquivalentNuclei);
    g.twiceSpin = askTwiceSpin(p, group + "nuclear spin I (0.5 - 3.5) ");
    g.coupling = askReal(p, group + "start value of a in G ", -1e4, 1e4);
    request.groups.push_back(g);
  }
  request.shape = askShape(p);
  const FitDestinations to = askFitDestinations(ws, p);
  const SpectrumRange range = fitRange(ws, s);
  const HyperfineFitResult result = fitHyperfinePattern(range, request);

  startReport(p);
  reportLine(p, "Hyperfine pattern of array " + std::to_string(s) + ", points " +
                    std::to_string(range.first) + " to " + std::to_string(range.last) +
                    ", line positions to first order");
  if (const std::string failure = fitFailure(result.status); !failure.empty()) {
    reportLine(p, failure);
    return;
  }
  for (size_t k = 0; k < request.groups.size(); ++k) {
    const NuclearGroup& g = request.groups[k];
    const std::string spin = g.twiceSpin % 2 == 0 ? std::to_string(g.twiceSpin / 2)
                                                  : std::to_string(g.twiceSpin) + "/2";
    reportLine(p, padded("a" + std::to_string(k + 1) + " =", 5) +
                      padded(figure("", fixed(result.couplings[k].gauss.value, 4), 9,
                                    fixed(result.couplings[k].gauss.error, 4), "G"),
                             28) +
                      padded(figure("", fixed(result.couplings[k].megahertz.value, 4), 9,
                                    fixed(result.couplings[k].megahertz.error, 4), "MHz"),
                             30) +
                      std::to_string(g.count) + " x I = " + spin);
  }
  reportLine(p, figure("g =   ", fixed(result.g.value, 5), 9, fixed(result.g.error, 5), ""));
  reportLine(p, figure("B0 =  ", fixed(result.centre.value, 4), 9, fixed(result.centre.error, 4), "G"));
  reportLine(p, figure("dBpp =", fixed(result.widthPp.value, 4), 9, fixed(result.widthPp.error, 4), "G"));
  int areaDecimals = 0;
  const std::string area = significant4(result.area.value, areaDecimals);
  reportLine(p, figure("area =", area, 9, fixed(result.area.error, areaDecimals), "counts x G^2"));
  if (request.shape == LineShape::pseudoVoigt)
    reportLine(p, figure("Lorentzian fraction =", fixed(result.fraction.value, 4), 6,
                         fixed(result.fraction.error, 4), ""));
  reportLine(p, "RMS residual = " + fixed(result.fit.residualRms, 2) + " counts");
  reportLine(p, "Points = " + std::to_string(result.fit.points));
  storeFit(ws, s, to, range, result.fit);
}

}  // namespace tavi
