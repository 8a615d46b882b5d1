#include "simulator/epr_sample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi {

EprSpecies nitroxideSpecies() {
  EprSpecies s;
  s.name = "nitroxide";
  s.g = 2.0058;
  s.width_pp_g = 1.5;
  s.gaussian_fraction = 0.2;
  s.amplitude_v = 6.0;
  s.hyperfine = {{15.0, 1.0, 1}};
  return s;
}

EprSpecies dpphSpecies() {
  EprSpecies s;
  s.name = "DPPH";
  s.g = 2.0036;
  s.width_pp_g = 1.2;
  s.gaussian_fraction = 0.0;
  s.amplitude_v = 2.0;
  return s;
}

double speciesIntegral(const EprSpecies& species, double frequency_ghz) {
  const double lorentzian = std::numbers::pi / std::sqrt(3.0);
  const double gaussian = std::sqrt(2 * std::numbers::pi * std::exp(1.0)) / 8;
  const double shape = (1 - species.gaussian_fraction) * lorentzian + species.gaussian_fraction * gaussian;
  double sum = 0;
  for (const EprLine& line : expandLines(species, frequency_ghz)) sum += line.relative_intensity;
  return species.amplitude_v * sum * species.width_pp_g * species.width_pp_g * shape;
}

double speciesSpins(const EprSpecies& species, double frequency_ghz) {
  return speciesIntegral(species, frequency_ghz) / (kVoltGaussSquaredPerSpin * species.g / 2);
}

bool sampleNamed(const std::string& name, std::vector<EprSpecies>& out) {
  if (name == "nitroxide-dpph") out = {nitroxideSpecies(), dpphSpecies()};
  else if (name == "nitroxide") out = {nitroxideSpecies()};
  else if (name == "dpph") out = {dpphSpecies()};
  else return false;
  return true;
}

std::vector<EprLine> expandLines(const EprSpecies& species, double frequency_ghz) {
  std::vector<EprLine> lines = {{resonanceFieldG(species.g, frequency_ghz), 1.0}};
  for (const HyperfineGroup& group : species.hyperfine) {
    const int levels = static_cast<int>(std::lround(2 * group.spin)) + 1;
    for (int n = 0; n < group.nuclei; ++n) {
      std::vector<EprLine> split;
      split.reserve(lines.size() * levels);
      for (const EprLine& line : lines)
        for (int level = 0; level < levels; ++level) {
          const double m = group.spin - level;
          split.push_back({line.field_g + m * group.coupling_g, line.relative_intensity});
        }
      lines = std::move(split);
    }
  }
  // Equivalent nuclei give coinciding lines: merge them, so intensities follow the multinomial.
  std::sort(lines.begin(), lines.end(),
            [](const EprLine& a, const EprLine& b) { return a.field_g < b.field_g; });
  std::vector<EprLine> merged;
  for (const EprLine& line : lines) {
    if (!merged.empty() && std::abs(merged.back().field_g - line.field_g) < 1e-9)
      merged.back().relative_intensity += line.relative_intensity;
    else
      merged.push_back(line);
  }
  double strongest = 0;
  for (const EprLine& line : merged) strongest = std::max(strongest, line.relative_intensity);
  for (EprLine& line : merged) line.relative_intensity /= strongest;
  return merged;
}

double lorentzianDerivative(double offset_g, double width_pp_g) {
  // Half width at half height is sqrt(3)/2 of the peak-to-peak width; the extremes of
  // -2x/(1+x^2)^2 are +-3 sqrt(3)/8 at x = -+1/sqrt(3).
  const double x = offset_g / (width_pp_g * std::sqrt(3.0) / 2.0);
  const double d = 1.0 + x * x;
  return -2.0 * x / (d * d) / (3.0 * std::sqrt(3.0) / 4.0);
}

double gaussianDerivative(double offset_g, double width_pp_g) {
  // The peak-to-peak width is 2 sigma; the extremes of -u exp(-u^2/2) are +-exp(-1/2).
  const double u = offset_g / (width_pp_g / 2.0);
  // Beyond 40 sigma the exponential is 0 in double precision: skip computing it (the converter
  // asks for the signal tens of thousands of times a second).
  if (std::fabs(u) > 40.0) return 0.0;
  return -u * std::exp(-0.5 * u * u) / (2.0 * std::exp(-0.5));
}

SampleSpectrum prepareSpectrum(const std::vector<EprSpecies>& sample, double frequency_ghz) {
  SampleSpectrum out;
  for (const EprSpecies& species : sample)
    for (const EprLine& line : expandLines(species, frequency_ghz))
      out.lines.push_back({line.field_g, species.amplitude_v * line.relative_intensity,
                           species.width_pp_g, species.gaussian_fraction});
  return out;
}

double signalVolts(const SampleSpectrum& spectrum, double field_g) {
  double v = 0;
  for (const SampleSpectrum::Line& line : spectrum.lines) {
    const double offset = field_g - line.field_g;
    double shape = 0;
    if (line.gaussian_fraction < 1.0)
      shape += (1.0 - line.gaussian_fraction) * lorentzianDerivative(offset, line.width_pp_g);
    if (line.gaussian_fraction > 0.0)
      shape += line.gaussian_fraction * gaussianDerivative(offset, line.width_pp_g);
    v += line.amplitude_v * shape;
  }
  return v;
}

}  // namespace tavi
