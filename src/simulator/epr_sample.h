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
  // Microwave saturation: the signal goes as sqrt(P) / (1 + P/P1/2)^(b/2), b 1 for an
  // inhomogeneous line, 3 for a homogeneous one; P1/2 0: the line never saturates.
  double half_saturation_mw = 0;
  double inhomogeneity_b = 1.0;
  // A radical that decays: its spins fall as exp(-k t) from the clock's start, k per second; 0
  // for a stable sample.
  double decay_per_s = 0;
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

// A sample's name with its species' properties changed: "nitroxide,decay=0.003,half-saturation=5,
// inhomogeneity=1.5"; each key sets that property of every species the sample holds (decay per
// s, P1/2 in mW above 0, b from 0.1 to 10). False with the reason in `error` otherwise
// ("wants nitroxide-dpph, nitroxide, dpph, not x", "decay must be ...").
bool sampleFrom(const std::string& text, std::vector<EprSpecies>& out, std::string& error);

// The sample's prepared lines for fast evaluation.
struct SampleSpectrum {
  struct Line {
    double field_g;
    double amplitude_v;
    double width_pp_g;
    double gaussian_fraction;
    double half_saturation_mw;
    double inhomogeneity_b;
    double decay_per_s;
  };
  std::vector<Line> lines;
};
SampleSpectrum prepareSpectrum(const std::vector<EprSpecies>& sample, double frequency_ghz);
// The detector signal at a field, volts at receiver gain 1, at the reference power, the lines as
// the sample's list gives them (the small-modulation derivatives at the reference modulation).
double signalVolts(const SampleSpectrum& spectrum, double field_g);

// A line's saturation at a power against its amplitude at `reference_mw`:
// sqrt(P/Pref) ((1 + Pref/P1/2) / (1 + P/P1/2))^(b/2).
double saturationFactor(double power_mw, double reference_mw, double half_saturation_mw,
                        double inhomogeneity_b);

// The first harmonic of one line's absorption under field modulation of amplitude
// `modulation_g`, (2/pi) integral over the cycle of A(B + Bm cos t) cos t dt, in the units of the
// unit derivative shape times gauss (for a small Bm it tends to Bm times that derivative).
double firstHarmonic(double offset_g, double width_pp_g, double gaussian_fraction,
                     double modulation_g);

// The detector signal at a field at receiver gain 1 with the console's power and modulation:
// each line saturated by its own P1/2 and b, and broadened by the modulation as the lock-in's
// first harmonic of its absorption is (the modulation peak to peak), and a decaying line
// `elapsed_s` after the clock's start down by its exp(-k t). signalVolts is its limit at the
// reference power for a small modulation, scaled to the reference modulation.
double signalVoltsAt(const SampleSpectrum& spectrum, double field_g, double power_mw,
                     double modulation_g, double reference_power_mw, double reference_modulation_g,
                     double elapsed_s = 0);

}  // namespace tavi
