// " Fit lines": one to four derivative lines and a straight baseline fitted between the cursors.
#include <algorithm>
#include <string>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "analysis/fit_progress.h"
#include "analysis/fit_record.h"
#include "analysis/line_fit.h"
#include "manipulation/arithmetic.h"

namespace tavi {

using namespace analysis_dialogue;

namespace {

void reportLine(Platform& p, int k, const FittedLine& line, bool pseudoVoigt) {
  std::vector<std::string> parts = {
      padded("Line " + std::to_string(k), 8) + estimateText("B0 =", line.centre, "G"),
      estimateText("g =", line.g, ""), estimateText("dBpp =", line.widthPp, "G"),
      estimateText("area =", line.area, "counts x G^2")};
  if (pseudoVoigt) parts.push_back(estimateText("Lorentzian fraction =", line.fraction, ""));
  reportParts(p, parts, 8);
}

}  // namespace

void fitLinesOperation(Workspace& ws, Platform& p) {
  const int16_t s = askSource(ws, p);
  if (!fieldAxisOrTold(ws, p, s)) return;
  LineFitRequest request;
  request.lines = askCount(p, "Number of lines (1 - 4) ", "Number of lines", 1, kMostFittedLines);
  request.shape = askShape(p);
  const FitDestinations to = askFitDestinations(ws, p);
  const SpectrumRange range = fitRange(ws, s);
  FitControl control;
  LineFitResult result;
  runWatchedFit(ws, p, control, [&](FitControl& c) {
    request.control = &c;
    result = fitLines(range, request);
  });

  startReport(p);
  const char* shapes[] = {"Lorentzian", "Gaussian", "pseudo-Voigt"};
  const std::string title = "Fit of " + std::to_string(request.lines) + " " +
                            shapes[static_cast<int>(request.shape)] + " derivative line(s) to array " +
                            std::to_string(s) + ", points " + std::to_string(range.first) + " to " +
                            std::to_string(range.last);
  analysis_dialogue::reportLine(p, title);
  if (const std::string failure = fitFailure(result.status); !failure.empty()) {
    analysis_dialogue::reportLine(p, failure);
    return;
  }
  for (size_t k = 0; k < result.lines.size(); ++k)
    reportLine(p, static_cast<int>(k) + 1, result.lines[k], request.shape == LineShape::pseudoVoigt);
  analysis_dialogue::reportLine(p, "RMS residual = " + fixed(result.fit.residualRms, 2) + " counts");
  analysis_dialogue::reportLine(p, "Points = " + std::to_string(result.fit.points));
  reportVerdict(p, result.fit.verdict);
  if (!result.anotherMinimum.empty()) analysis_dialogue::reportSentence(p, result.anotherMinimum);
  storeFit(ws, s, to, range, result.fit);
  const FitRecord record = lineFitRecord(range, s, request, result, title);
  ws.Analysis.LastFitCsv = fitCsv(record);
  ws.Analysis.LastFitPlot = fitPlot(record);
}

}  // namespace tavi
