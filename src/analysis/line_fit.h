#pragma once
// Fits of one to four derivative lines over a range of a spectrum, with a straight baseline
// under them. Each line has its centre B0 (G), peak-to-peak width (G), area (counts x G^2, the
// unit of the double integral of the derivative spectrum, so the two compare) and, for the
// pseudo-Voigt shape, its Lorentzian fraction (0..1; both parts share the width).
#include <string>
#include <vector>

#include "analysis/fit.h"

namespace tavi {

inline constexpr int kMostFittedLines = 4;

struct LineStart {
  double centre = 0;    // G
  double widthPp = 0;   // G
  double area = 0;      // counts x G^2
  double fraction = 0.5;  // Lorentzian fraction; 1 and 0 for the pure shapes whatever it holds
};

struct LineFitRequest {
  LineShape shape = LineShape::pseudoVoigt;
  int lines = 1;                  // 1..kMostFittedLines
  std::vector<LineStart> starts;  // empty: the best of a few starts from the data's extremes
  int maxIterations = 200;
  FitControl* control = nullptr;  // to follow and stop the fit from another thread; may be none
  int threads = 0;                // the solver's threads; 0: chosen by the size of the problem
};

struct FittedLine {
  Estimate centre;    // G
  Estimate g;         // frequency x kGFactor / B0; 0 without a frequency
  Estimate widthPp;   // G
  Estimate area;      // counts x G^2
  Estimate fraction;  // Lorentzian fraction; fixed (error 0) for the pure shapes
};

struct LineFitResult {
  FitStatus status = FitStatus::badRequest;
  std::vector<FittedLine> lines;  // in field order
  FittedBaseline baseline;
  FitCurves fit;
  // Another start that reached a different minimum with a residual within a few per cent:
  // "Another start gives B0 3398.21, 3401.07 G with RMS 6.1 (this one 6.0)"; empty when none.
  std::string anotherMinimum;
};

// The start values the fit takes from the data when it is given none: peak picking of the
// derivative's extremes over the whole range, a maximum and the minimum after it for a line
// (centre between them, width their distance, area from the amplitude), the strongest first;
// where the data show fewer lines than asked, the widest is split in two. Each further set
// swaps the weakest line for the next candidate or for a split of the widest.
std::vector<std::vector<LineStart>> lineStartSets(const SpectrumRange& range,
                                                  const LineFitRequest& request);
// The first of those sets.
std::vector<LineStart> lineStartsFromData(const SpectrumRange& range, const LineFitRequest& request);

LineFitResult fitLines(const SpectrumRange& range, const LineFitRequest& request);

}  // namespace tavi
