#include "simulator/epr_sample.h"

#include <algorithm>
#include <charconv>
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
  // A nitroxide in fluid solution saturates at a few milliwatts of an X-band cavity.
  s.half_saturation_mw = 10.0;
  s.inhomogeneity_b = 1.0;
  return s;
}

EprSpecies dpphSpecies() {
  EprSpecies s;
  s.name = "DPPH";
  s.g = 2.0036;
  s.width_pp_g = 1.2;
  s.gaussian_fraction = 0.0;
  s.amplitude_v = 2.0;
  // The solid's exchange-narrowed line relaxes fast: it saturates only at far higher power.
  s.half_saturation_mw = 100.0;
  s.inhomogeneity_b = 1.0;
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

bool sampleFrom(const std::string& text, std::vector<EprSpecies>& out, std::string& error) {
  const size_t comma = text.find(',');
  const std::string name = text.substr(0, comma);
  std::vector<EprSpecies> sample;
  if (!sampleNamed(name, sample)) {
    error = std::string("wants ") + kSampleNames + ", not " + name;
    return false;
  }
  struct Key {
    const char* key;
    double EprSpecies::*field;
    double low, high;
    bool low_open;      // low itself refused
    const char* range;  // as the refusal says it
  };
  static constexpr Key kKeys[] = {
      {"decay", &EprSpecies::decay_per_s, 0, 1000, false, "from 0 to 1000 per s"},
      {"half-saturation", &EprSpecies::half_saturation_mw, 0, 1e6, true, "above 0 and at most 1000000 mW"},
      {"inhomogeneity", &EprSpecies::inhomogeneity_b, 0.1, 10, false, "from 0.1 to 10"},
  };
  size_t at = comma;
  while (at != std::string::npos) {
    const size_t end = text.find(',', at + 1);
    const std::string item = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    const size_t equals = item.find('=');
    const std::string key = item.substr(0, equals);
    const Key* found = nullptr;
    for (const Key& k : kKeys)
      if (key == k.key) found = &k;
    if (!found) {
      error = "unknown property '" + key + "' (decay, half-saturation, inhomogeneity)";
      return false;
    }
    const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
    double v = 0;
    const auto [rest, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (value.empty() || ec != std::errc() || rest != value.data() + value.size() || !std::isfinite(v)) {
      error = std::string(found->key) + " wants a number, not '" + value + "'";
      return false;
    }
    if ((found->low_open ? v <= found->low : v < found->low) || v > found->high) {
      error = std::string(found->key) + " must be " + found->range + ", not " + value;
      return false;
    }
    for (EprSpecies& s : sample) s.*found->field = v;
  }
  out = std::move(sample);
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
                           species.width_pp_g, species.gaussian_fraction,
                           species.half_saturation_mw, species.inhomogeneity_b,
                           species.decay_per_s});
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

namespace tavi {
namespace {

// The absorptions whose derivatives are the unit shapes above: (2w/3) / (1 + x^2) and
// (w e^(1/2) / 4) e^(-u^2/2).
double lorentzianAbsorption(double offset_g, double width_pp_g) {
  const double x = offset_g / (width_pp_g * std::sqrt(3.0) / 2.0);
  return (2.0 * width_pp_g / 3.0) / (1.0 + x * x);
}

double gaussianAbsorption(double offset_g, double width_pp_g) {
  const double u = offset_g / (width_pp_g / 2.0);
  if (std::fabs(u) > 40.0) return 0.0;
  return width_pp_g * std::exp(0.5) / 4.0 * std::exp(-0.5 * u * u);
}

}  // namespace

double saturationFactor(double power_mw, double reference_mw, double half_saturation_mw,
                        double inhomogeneity_b) {
  const double root = std::sqrt(power_mw / reference_mw);
  if (half_saturation_mw <= 0) return root;
  return root * std::pow((1.0 + reference_mw / half_saturation_mw) /
                             (1.0 + power_mw / half_saturation_mw),
                         inhomogeneity_b / 2.0);
}

double firstHarmonic(double offset_g, double width_pp_g, double gaussian_fraction,
                     double modulation_g) {
  // The integrand is periodic in the phase, so the midpoint rule converges geometrically; the
  // points follow the line as the modulation sweeps across it (enough per width at any Bm).
  const int n = static_cast<int>(std::clamp(std::ceil(12.0 * modulation_g / width_pp_g), 24.0, 2048.0));
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    const double t = std::numbers::pi * (k + 0.5) / n;
    const double c = std::cos(t);
    const double at = offset_g + modulation_g * c;
    double a = 0;
    if (gaussian_fraction < 1.0) a += (1.0 - gaussian_fraction) * lorentzianAbsorption(at, width_pp_g);
    if (gaussian_fraction > 0.0) a += gaussian_fraction * gaussianAbsorption(at, width_pp_g);
    sum += a * c;
  }
  // (2/pi) times the integral over [0, pi].
  return 2.0 * sum / n;
}

double signalVoltsAt(const SampleSpectrum& spectrum, double field_g, double power_mw,
                     double modulation_g, double reference_power_mw, double reference_modulation_g,
                     double elapsed_s) {
  // The console's modulation is peak to peak, as the spectrometers give it: the field swings
  // half of it either way. The listed amplitudes are the small-modulation derivative's at the
  // reference modulation, so the double integral goes exactly as the modulation.
  const double half = modulation_g / 2.0;
  const double per_gauss = 2.0 / reference_modulation_g;
  double v = 0;
  for (const SampleSpectrum::Line& line : spectrum.lines) {
    const double offset = field_g - line.field_g;
    const double shape = firstHarmonic(offset, line.width_pp_g, line.gaussian_fraction, half) * per_gauss;
    double line_v = line.amplitude_v * shape *
                    saturationFactor(power_mw, reference_power_mw, line.half_saturation_mw, line.inhomogeneity_b);
    if (line.decay_per_s != 0) line_v *= std::exp(-line.decay_per_s * elapsed_s);
    v += line_v;
  }
  return v;
}

}  // namespace tavi
