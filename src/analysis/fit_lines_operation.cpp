// " Fit lines": one to four derivative lines and a straight baseline fitted between the cursors.
#include <algorithm>
#include <string>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "analysis/line_fit.h"
#include "manipulation/arithmetic.h"

namespace tavi {

using namespace analysis_dialogue;

namespace {

void reportLine(Platform& p, int k, const FittedLine& line, bool pseudoVoigt) {
  int areaDecimals = 0;
  const std::string area = significant4(line.area.value, areaDecimals);
  const std::string indent(8, ' ');
  analysis_dialogue::reportLine(
      p, padded("Line " + std::to_string(k), 8) +
             padded(figure("B0 =", fixed(line.centre.value, 4), 10, fixed(line.centre.error, 4), "G"), 30) +
             figure("g =", fixed(line.g.value, 5), 8, fixed(line.g.error, 5), ""));
  analysis_dialogue::reportLine(
      p, indent +
             padded(figure("dBpp =", fixed(line.widthPp.value, 4), 8, fixed(line.widthPp.error, 4), "G"), 30) +
             figure("area =", area, 7, fixed(line.area.error, areaDecimals), "counts x G^2"));
  if (pseudoVoigt)
    analysis_dialogue::reportLine(
        p, indent + figure("Lorentzian fraction =", fixed(line.fraction.value, 4), 6,
                           fixed(line.fraction.error, 4), ""));
}

}  // namespace

void fitLinesOperation(Workspace& ws, Platform& p) {
  const int16_t s = askSource(ws, p);
  if (!fieldAxisOrTold(ws, p, s)) return;
  LineFitRequest request;
  request.lines = askInteger(p, "Number of lines (1 - 4) ", 1, kMostFittedLines);
  request.shape = askShape(p);
  const FitDestinations to = askFitDestinations(ws, p);
  const SpectrumRange range = fitRange(ws, s);
  const LineFitResult result = fitLines(range, request);

  startReport(p);
  const char* shapes[] = {"Lorentzian", "Gaussian", "pseudo-Voigt"};
  analysis_dialogue::reportLine(
      p, "Fit of " + std::to_string(request.lines) + " " +
             shapes[static_cast<int>(request.shape)] + " derivative line(s) to array " +
             std::to_string(s) + ", points " + std::to_string(range.first) + " to " +
             std::to_string(range.last));
  if (const std::string failure = fitFailure(result.status); !failure.empty()) {
    analysis_dialogue::reportLine(p, failure);
    return;
  }
  for (size_t k = 0; k < result.lines.size(); ++k)
    reportLine(p, static_cast<int>(k) + 1, result.lines[k], request.shape == LineShape::pseudoVoigt);
  analysis_dialogue::reportLine(p, "RMS residual = " + fixed(result.fit.residualRms, 2) + " counts");
  analysis_dialogue::reportLine(p, "Points = " + std::to_string(result.fit.points));
  storeFit(ws, s, to, range, result.fit);
}

}  // namespace tavi
