#pragma once
// The fit of an isotropic hyperfine pattern: one centre (so one g), one width and shape for every
// line, up to three groups of equivalent nuclei. To first order the lines lie at
// B = B0 - sum over the groups of a_k M_k, M_k the total projection of group k (-n I..n I), and
// their intensities are the numbers of ways n nuclei of spin I give M_k (the binomial 1:2:1 for
// two protons, 1:1:1 for one nitrogen-14, the convolution of n flat rows of 2I + 1 in general),
// multiplied over the groups. The fit varies B0, each a, the width, the area of the whole
// pattern, the Lorentzian fraction (pseudo-Voigt) and the baseline.
#include <string>
#include <vector>

#include "analysis/fit.h"

namespace tavi {

inline constexpr int kMostNuclearGroups = 3;
inline constexpr int kMostEquivalentNuclei = 12;
inline constexpr int kHighestTwiceSpin = 7;  // I = 7/2

struct NuclearGroup {
  int count = 1;        // n, 1..12
  int twiceSpin = 1;    // 2I, 1..7 (I = 1/2..7/2)
  double coupling = 0;  // a, G: the start value (its sign is taken as given)
};

struct HyperfineFitRequest {
  LineShape shape = LineShape::pseudoVoigt;
  std::vector<NuclearGroup> groups;  // 0..kMostNuclearGroups
  double centre = 0;    // G; 0: searched over the whole range (hyperfineStarts)
  double widthPp = 0;   // G; 0: from the strongest line of the data
  double fraction = 0.5;
  int maxIterations = 200;
  FitControl* control = nullptr;  // to follow and stop the fit from another thread; may be none
  int threads = 0;                // the solver's threads; 0: chosen by the size of the problem
};

// The lines of the pattern the groups make: the product of 2 n I + 1 over the groups.
long hyperfineLineCount(const std::vector<NuclearGroup>& groups);
// The most pattern lines a fit over this many points takes: the work of a fit grows with lines
// x points, and this keeps a fit on this kind of machine under about a minute.
inline constexpr double kMostLinePoints = 1.2e7;
long mostPatternLines(int points);

// The relative intensities of the total projections M = -nI..nI of n equivalent nuclei of spin
// I (2I + 1 values each), by M from the lowest: whole numbers that sum to (2I + 1)^n.
std::vector<double> equivalentNucleiIntensities(int count, int twiceSpin);

struct FittedCoupling {
  Estimate gauss;      // a, G
  Estimate megahertz;  // a x g x muB / h, with the fitted g
};

struct HyperfineFitResult {
  FitStatus status = FitStatus::badRequest;
  Estimate centre;    // B0, G
  Estimate g;         // frequency x kGFactor / B0; 0 without a frequency
  Estimate widthPp;   // G, every line
  Estimate area;      // counts x G^2, the whole pattern
  Estimate fraction;  // Lorentzian fraction; fixed for the pure shapes
  std::vector<FittedCoupling> couplings;  // by group
  FittedBaseline baseline;
  FitCurves fit;
  long lines = 0;      // of the pattern
  long mostLines = 0;  // what a fit over these points takes (FitStatus::tooLarge beyond)
  // Another start that reached a different minimum with a residual within a few per cent:
  // "Another start gives a1 7.092, a2 6.907 G with RMS 2165.7 (this one 2160.0)", "B0 3400.000 G, "
  // after "gives" where its centre is elsewhere; empty when none.
  std::string anotherMinimum;
};

// The centre and couplings the fit starts from when the request gives no centre: the pattern
// with the start couplings correlated against the data at every point spacing over the whole
// range, each coupling searched from half to twice its start value, the best few kept (best
// first).
struct PatternStart {
  double centre = 0;  // G
  std::vector<double> couplings;  // G, by group
  double score = 0;   // the correlation of the pattern with the data, normalised
};
std::vector<PatternStart> hyperfineStarts(const SpectrumRange& range, const HyperfineFitRequest& request);

HyperfineFitResult fitHyperfinePattern(const SpectrumRange& range, const HyperfineFitRequest& request);

}  // namespace tavi
