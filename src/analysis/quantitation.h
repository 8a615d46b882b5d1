#pragma once
// The number of spins of a sample, and its concentration, with an uncertainty budget: the whole
// chain of factors between a double integral and a number of spins, against a standard measured
// beside it or against a calibration made from one earlier.
//
// For each spectrum the corrected double integral is
//   C = DI / (G  t  N  sqrt(P)  Bm  Q  (1 / T)  S(S+1)  g-term  geometry)
// G the receiver gain (linear; a gain in dB is 10^(dB/20)), t the conversion time where the
// digitiser sums over it (averaged conversions: 1), N the number of scans where the array holds
// their sum (the mean: 1; this system's own acquisitions store the mean), P the microwave power,
// Bm the modulation amplitude, Q the loaded resonator's quality factor, T the temperature (the
// Curie law), S the spin, the g-term g/2 or (g/2)^2 (the transition probability's g-dependence,
// the form stated; g where the absorption is centred) and the geometry the tube's cross-section times the resonator's sensitivity
// integrated over its fill. The time constant is shown but is no factor: a filter of unit gain
// keeps the double integral of a line it passes whole.
//   Against a standard of known spins: N = N_std C / C_std.  Against a calibration: N = K C.
//
// Every typed factor may carry its standard uncertainty; the double integrals carry theirs from
// the data's own noise and from the choice of baseline (the spread over end-point counts). The
// budget gives each source's share of the relative variance of the count (and of the
// concentration): first-order propagation of independent sources, each share its squared
// sensitivity times its variance, the shares summing to the total.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/calibration_file.h"
#include "analysis/resonator_profile.h"
#include "analysis/value_integral.h"
#include "core/workspace.h"

namespace tavi {

// A value and its standard uncertainty (0: taken as exact).
struct Uncertain {
  double value = 0;
  double error = 0;
};

// value in a printf form ("%.4E"), for the report's figures.
std::string formatted(const char* form, double value);

// "4000", "4000 +- 200", "4000+-200" or "4000 ± 200" (the PC's 0xF1 too); false for anything else.
bool parseUncertain(std::string_view text, Uncertain& out);

enum class GainUnit { linear, decibel };
enum class ScanRule { mean, sum };  // what the array holds of its scans

// How one spectrum was measured, beyond its values.
struct MeasurementConditions {
  Uncertain gain;                       // in gainUnit
  GainUnit gainUnit = GainUnit::linear;
  double conversionTimeMs = 0;          // > 0: the conversions sum over it; 0: averaged
  double timeConstantMs = 0;            // shown only
  int scans = 1;
  ScanRule scanRule = ScanRule::mean;
  Uncertain powerMw;
  Uncertain modulationG;                // the modulation amplitude
  Uncertain q;                          // loaded quality factor
  Uncertain temperatureK;
  double spin = 0.5;
  Uncertain innerDiameterMm;            // the tube; 0: not given
  Uncertain fillHeightMm;
};

struct QuantitationSpectrum {
  std::string label;           // "array 3", a file name
  std::vector<double> values;  // the array's values from point 0 (samples times their factor)
  double valueFactor = 1;      // what one sample stands for, shown
  ArrayHeader header;          // the field axis and frequency
  int first = 0;               // the range, inclusive
  int last = 0;
  int endPoints = 1;
  MeasurementConditions conditions;
};

// The conditions as the header gives them (gain, power, modulation); the rest at their defaults
// (295 K, S = 1/2, one scan of the mean, averaged conversions), Q 0 for the caller to give.
MeasurementConditions conditionsOfHeader(const ArrayHeader& h);

struct QuantitationRequest {
  QuantitationSpectrum sample;
  std::optional<QuantitationSpectrum> standard;  // either a standard
  Uncertain standardSpins;
  std::optional<Calibration> calibration;        // or a calibration
  GForm gForm = GForm::g;                        // with a calibration, the calibration's
  std::optional<ResonatorProfile> profile;       // needed where the tubes' geometry is given
  bool saturates = false;   // the user says a sample saturates
  // Or the sample's power saturation series says it (its P1/2 and inhomogeneity b, as the
  // series fit gives them): it saturates above the power where its signal is 90 % of linear.
  std::optional<double> halfSaturationMw;
  double inhomogeneity = 1;
  Uncertain volumeUl;       // 0: the sample tube's filled volume, where given
};

// One row of the chain: what it is for the sample and the standard, and the factor it brings
// to the count.
struct ChainFactor {
  std::string name;
  std::string sample;
  std::string standard;
  double ratio = 1;
};

// One source of the budget: its value and uncertainty, its relative effect on the count, and
// its shares of the relative variance of the count and the concentration (0 to 1).
struct BudgetSource {
  std::string name;
  double value = 0;
  double error = 0;
  double countEffect = 0;  // relative standard uncertainty of the count it causes
  double countShare = 0;
  double concentrationShare = 0;
};

struct Quantitation {
  std::string refusal;  // set: nothing is counted, and the reason
  std::vector<ChainFactor> chain;
  ValueIntegral sampleIntegral;
  std::optional<ValueIntegral> standardIntegral;
  double sampleCorrected = 0;    // C of the sample
  double standardCorrected = 0;  // C of the standard (0 against a calibration)
  Uncertain constant;            // spins per unit of corrected double integral
  Uncertain spins;
  double countRelativeError = 0;
  std::optional<Uncertain> concentrationMicromolar;
  double volumeUl = 0;           // the volume the concentration is of
  bool volumeFromTube = false;
  std::vector<BudgetSource> budget;
  std::vector<std::string> warnings;
  GForm gForm = GForm::g;
  bool geometryGiven = false;
};

Quantitation quantify(const QuantitationRequest& request);

// A calibration from a count against a standard: its constant, with the uncertainty of the
// standard's sources alone.
Calibration calibrationOf(const QuantitationRequest& request, const Quantitation& count,
                          const std::string& name, const std::string& date);

// The double integral's settling and modulation rules.
inline constexpr double kSettledNoiseRatio = 3;   // the ends may differ by this many deviations
inline constexpr double kModulationWidthRatio = 3;  // the width must be this many amplitudes

}  // namespace tavi
