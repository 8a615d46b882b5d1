#pragma once
// Series experiments: one spectrum an array, one varying quantity from array to array (the
// microwave power, the modulation amplitude, the time, the temperature), each spectrum measured
// the same way (its double integral, or its peak-to-peak amplitude and width), and the series
// fitted by the law of its kind:
//   power saturation   y = A sqrt(P) / (1 + P / P_half)^(b/2): P_half and the inhomogeneity b
//                      (b = 1 inhomogeneous, 3 homogeneous), and the largest power at which the
//                      signal is still 90 % of its linear extrapolation, P_half (0.9^(-2/b) - 1)
//   modulation         the amplitude y = s Bm / (1 + (Bm / Bmax)^2), largest at Bmax, and the
//                      width w = sqrt(w0^2 + (c Bm)^2): the width the line has of its own, and
//                      the modulation that broadens it by 1 % (the onset) and by 10 %
//   kinetics           y = y0 exp(-k t) (first order), y0 / (1 + y0 k t) (second order) and
//                      y0 exp(-(k t)^beta) (stretched): each with its errors, the better by its
//                      residual
//   temperature        y T against T: flat for the Curie law, C / T; C / (T - theta) the
//                      Curie-Weiss law; (C / T) exp(-E / T) a Boltzmann population of a state E
//                      (in K) above the ground state; the better by its residual
// Every fit has the standard errors of its figures and a verdict line, its residual against the
// series' own uncertainty (each point's, from its spectrum's measured noise). Plain functions of
// arrays and headers: the menu, the batch tool and the Python module call the same code.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/verdict.h"
#include "core/workspace.h"

namespace tavi {

enum class SeriesKind { power, modulation, kinetics, temperature };
enum class SeriesMeasure { doubleIntegral, peakToPeak };

// One spectrum measured: its value (the double integral in values x G^2, or the peak-to-peak
// amplitude in values), that value's uncertainty from the spectrum's noise, and the
// peak-to-peak width in G (the fields of the largest and smallest point).
struct SeriesPoint {
  int array = 0;
  double quantity = 0;  // mW, G, s or K
  double value = 0;
  double uncertainty = 0;
  double width = 0;  // G
};

// Why a spectrum or a series cannot be fitted, to say on the screen.
struct SeriesRefusal {
  int array = -1;  // -1: the series as a whole
  std::string reason;
};

// The spectrum of `samples` (from point 0) and `header` between `first` and `last`, measured;
// the double integral with `endPoints` end points for its baselines, as the double integral
// operation takes them.
std::optional<SeriesRefusal> measureSpectrum(std::span<const int16_t> samples,
                                             const ArrayHeader& header, int first, int last,
                                             SeriesMeasure measure, int endPoints,
                                             SeriesPoint& point);

struct SeriesFigure {
  std::string name;  // "P1/2", "b", ...
  std::string unit;  // "mW", "", ...
  Estimate estimate;
};

// One law fitted to the series.
struct SeriesModel {
  std::string name;     // "Power saturation", "First order", ...
  std::string formula;  // as the report prints it
  bool usable = false;
  std::vector<SeriesFigure> figures;
  std::vector<double> covariance;  // of the figures, row by row
  std::vector<double> curve;     // at the series' points
  std::vector<double> residual;  // value - curve
  double residualRms = 0;
  Verdict verdict;
};

struct SeriesResult {
  SeriesKind kind = SeriesKind::power;
  SeriesMeasure measure = SeriesMeasure::doubleIntegral;
  std::vector<SeriesPoint> points;  // in the order of their quantity
  std::vector<SeriesModel> models;  // the law (power), or the laws tried (best first)
  std::vector<SeriesFigure> derived;  // the figures that follow from the fit
  std::optional<SeriesRefusal> refusal;  // set: no fit holds
};

// The series fitted by its kind's law(s). Refused: fewer points than the law's figures plus one,
// quantities that do not vary, a quantity that cannot be (a negative power or time, a
// temperature of 0 K or less), values all 0. `broadening`: of a modulation series, the fraction
// of its own width the line may broaden by, for the best modulation amplitude.
inline constexpr double kDefaultBroadening = 0.10;
SeriesResult fitSeries(SeriesKind kind, SeriesMeasure measure, std::vector<SeriesPoint> points,
                       double broadening = kDefaultBroadening);

// The verdict of a series fit: the residual against each point's uncertainty, in the words of
// every fit's verdict; a series whose uncertainties are 0 is judged by its residual alone.
Verdict JudgeSeries(std::span<const double> residuals, std::span<const double> uncertainties,
                    std::span<const double> values, int freeParameters);

// A value of a file's axis in `unit` (as the file spells it: "W", "mW", "mT", "ms", "µs",
// "K", "°C", ...) as the kind's quantity in its unit (mW, G, s, K); none when the unit is
// not one of the kind's.
std::optional<double> seriesQuantityFromAxis(SeriesKind kind, const std::string& unit, double value);

// The quantity's name and unit for the report and the files: "Power" "mW", ...
const char* seriesQuantityName(SeriesKind kind);
const char* seriesQuantityUnit(SeriesKind kind);

// The series as CSV: its points (array, quantity, value, uncertainty, width, of a temperature
// series the value times T, each model's curve and residual) then every model's figures with
// their errors and verdict, and the derived figures.
std::string seriesCsv(const SeriesResult& result);

// The series as an HP-GL plot (the points as symbols, the best model's curve, the residual
// below; a temperature series as value x T against T, where the Curie law is flat), for the
// renderer's page pictures.
std::string seriesPlot(const SeriesResult& result);

}  // namespace tavi
