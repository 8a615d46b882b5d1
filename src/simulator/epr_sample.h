#pragma once
// The sample in the cavity: first-derivative EPR lines at given g-values and widths, with
// hyperfine structure, as a field-modulated CW spectrometer records them.
#include <string>
#include <vector>

#include "physics/constants.h"

namespace tavi {

// Resonance condition h f = g mu_B B, with f in GHz and B in gauss.
inline double resonanceFieldG(double g, double frequency_ghz) {
  return kGaussPerGigahertz * frequency_ghz / g;
}
inline double gValueAt(double field_g, double frequency_ghz) {
  return kGaussPerGigahertz * frequency_ghz / field_g;
}

// `nuclei` equivalent nuclei of spin `spin` (a multiple of 1/2), coupling in gauss.
struct HyperfineGroup {
  double coupling_g = 0;
  double spin = 0.5;
  int nuclei = 1;
};

struct EprSpecies {
  std::string name;
  double g = 2.0023;
  double width_pp_g = 1.0;         // peak-to-peak width of each line, gauss
  double gaussian_fraction = 0.0;  // 0 pure Lorentzian, 1 pure Gaussian
  double amplitude_v = 1.0;        // peak-to-peak of the strongest line at receiver gain 1, volts
  std::vector<HyperfineGroup> hyperfine;
};

// A nitroxide radical in solution: the 14N triplet, aN 15 G, at g 2.0058.
EprSpecies nitroxideSpecies();
// The DPPH reference: one line at g 2.0036.
EprSpecies dpphSpecies();

// One line of the expanded spectrum.
struct EprLine {
  double field_g;
  double relative_intensity;  // the strongest line is 1
};

// The lines of a species at a microwave frequency: the resonance split by every hyperfine group.
std::vector<EprLine> expandLines(const EprSpecies& species, double frequency_ghz);

// First derivative of a Lorentzian / Gaussian absorption whose peak-to-peak amplitude is 1 and
// whose peak-to-peak width is `width_pp_g`: positive below the resonance, zero at it.
double lorentzianDerivative(double offset_g, double width_pp_g);
double gaussianDerivative(double offset_g, double width_pp_g);

// The spectrometer's sensitivity, which gives each species a known number of spins: the double
// integral of its derivative lines (V G^2 at receiver gain 1 and the console's reference power
// and modulation) is kVoltGaussSquaredPerSpin x (g / 2) a spin of S = 1/2, as a spin count
// against a standard assumes (the g-term in its g/2 form). Chosen so that the DPPH reference
// holds 1.0E+15 spins.
inline constexpr double kVoltGaussSquaredPerSpin = 5.2143563276048594e-15;

// The double integral of a species' lines (V G^2, at receiver gain 1 and the reference console):
// each line's peak-to-peak amplitude times its width squared times the area of the unit
// derivative shape (pi / sqrt 3 Lorentzian, sqrt(2 pi e) / 8 Gaussian).
double speciesIntegral(const EprSpecies& species, double frequency_ghz);
// Its spins: that integral over what one spin gives.
double speciesSpins(const EprSpecies& species, double frequency_ghz);

// The sample tube's filled volume, for the sample's concentration.
inline constexpr double kSampleVolumeUl = 50;

// The samples the simulated cavity can hold, by name: "nitroxide-dpph" (the nitroxide with the
// DPPH reference, as it starts), "nitroxide" and "dpph" (the standard alone). False for a name
// that is none.
bool sampleNamed(const std::string& name, std::vector<EprSpecies>& out);
const char* const kSampleNames = "nitroxide-dpph, nitroxide, dpph";

// The sample's prepared lines for fast evaluation.
struct SampleSpectrum {
  struct Line {
    double field_g;
    double amplitude_v;
    double width_pp_g;
    double gaussian_fraction;
  };
  std::vector<Line> lines;
};
SampleSpectrum prepareSpectrum(const std::vector<EprSpecies>& sample, double frequency_ghz);
// The detector signal at a field, volts at receiver gain 1.
double signalVolts(const SampleSpectrum& spectrum, double field_g);

}  // namespace tavi
