#pragma once
// The double integral of a derivative spectrum on its values, in double precision, with what a
// count must know of it: its uncertainty from the noise and from the choice of baseline, whether
// the absorption has settled at both ends, and the line's peak-to-peak width.
//
// The steps are those of the double integral operation: a straight baseline through the
// averages of n points at each end taken off, the running integral, the same baseline rule
// again on the absorption, and the integral of that. Here each line goes through the two end
// averages at the middle of their points, so one pass leaves both end averages at zero (the
// 16-bit operation repeats its passes until they are below a count).
#include <span>
#include <vector>

namespace tavi {

struct ValueIntegralRequest {
  std::span<const double> values;  // point 0 on
  int first = 0;                   // the range, inclusive
  int last = 0;
  int endPoints = 1;               // n at each end
  double fieldStep = 1;            // G a point
  double quantum = 1;              // the value of one sample step: the noise is never below its rounding
  double firstField = 0;           // G at point 0, for the absorption's centre
};

// The end-point counts the baseline spread is measured over: n/2, 2n/3, n, 3n/2 and 2n, within
// 1 and the largest count the range takes, each once.
std::vector<int> baselineCounts(int endPoints, int largest);

// The largest end-point count a range of `points` points takes: (points - 1) / 2 - 1.
int largestEndPoints(int points);

struct ValueIntegral {
  bool valid = false;          // false: the range or the end points do not fit the values
  double integral = 0;         // values x G^2
  double noise = 0;            // RMS of the values' white noise, measured from them
  double noiseError = 0;       // the integral's standard deviation from that noise
  std::vector<int> counts;     // the end-point counts of the spread, increasing
  std::vector<double> spread;  // the integral with each of them
  double baselineError = 0;    // the standard deviation of the spread
  double endDifference = 0;    // the absorption's right end average less its left one
  double endDifferenceError = 0;  // its standard deviation from the noise
  double widthPp = 0;          // G, from the largest to the smallest value
  double centreField = 0;      // G, the absorption's first moment (0 where it has no area)
};

ValueIntegral valueIntegralOf(const ValueIntegralRequest& r);

// The double integral alone, for one end-point count.
double doubleIntegralOfValues(std::span<const double> range, int endPoints, double fieldStep);

}  // namespace tavi
