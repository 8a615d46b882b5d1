#pragma once
// The points of a fit and the start values read off them.
#include <vector>

#include "analysis/fit.h"

namespace tavi::fit_data {

struct Points {
  std::vector<double> fields;  // G, by the field axis of the header
  std::vector<double> values;  // counts
  double middleField = 0;      // G, the middle of the range: the baseline's origin
  double fieldStep = 0;        // G a point
};

// FitStatus::fitted with the points, or the reason there are none.
FitStatus pointsOf(const SpectrumRange& range, int freeParameters, Points& points);

// The straight line through the averages of the first and the last tenth of the range (at
// least a few points each): the baseline's start.
struct Line {
  double offset = 0;  // at the middle field
  double slope = 0;   // per G
};
Line endLine(const Points& points);

// A derivative line read off the data above the end line: where it crosses zero going down
// between its positive and negative lobe, the fields and heights of both lobes.
struct Lobes {
  double centre = 0;      // G, the crossing
  double widthPp = 0;     // G, maximum to minimum
  double amplitudePp = 0; // counts
};
// The strongest such lines by their peak-to-peak amplitude, at most count, in field order; none
// below a tenth of the strongest.
std::vector<Lobes> strongestLines(const Points& points, const Line& base, int count);

// Peak picking: every pair of a maximum and the minimum that follows it in field (a derivative
// line's two lobes), on the data above the end line smoothed over a few points, stronger than
// four times the noise; the strongest first.
std::vector<Lobes> extremaPairs(const Points& points, const Line& base, double noise);

// The double integral of the data above the end line (counts x G^2) and the centre of the
// absorption it integrates (G).
struct Absorption {
  double area = 0;
  double centre = 0;
};
Absorption absorptionOf(const Points& points, const Line& base);

}  // namespace tavi::fit_data
