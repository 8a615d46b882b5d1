#pragma once
// Fits of one to four derivative lines over a range of a spectrum, with a straight baseline
// under them. Each line has its centre B0 (G), peak-to-peak width (G), area (counts x G^2, the
// unit of the double integral of the derivative spectrum, so the two compare) and, for the
// pseudo-Voigt shape, its Lorentzian fraction (0..1; both parts share the width).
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
  std::vector<LineStart> starts;  // empty: from the zero crossings and extremes of the data
  int maxIterations = 200;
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
  std::vector<FittedLine> lines;  // in the order of their start values (by field from the data)
  FittedBaseline baseline;
  FitCurves fit;
};

// The start values the fit takes from the data when it is given none: the strongest down-going
// zero crossings (centre), the fields and heights of their extremes (width, area from the
// amplitude); where the data show fewer lines than asked, the strongest is split in two.
std::vector<LineStart> lineStartsFromData(const SpectrumRange& range, const LineFitRequest& request);

LineFitResult fitLines(const SpectrumRange& range, const LineFitRequest& request);

}  // namespace tavi
