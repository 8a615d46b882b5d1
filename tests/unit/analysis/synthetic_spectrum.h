#pragma once
// Synthetic derivative spectra for the analysis tests, built the long way round: each line is an
// absorption of known area and width, differentiated numerically, plus a baseline and Gaussian
// noise of a fixed seed, rounded to 16-bit samples as a scan stores them.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/fit.h"
#include "core/workspace.h"

namespace tavi::synthetic {

struct Absorption {
  LineShape shape;
  double centre;    // G
  double widthPp;   // G, peak to peak of the derivative
  double area;      // counts x G^2
  double fraction;  // Lorentzian fraction of a pseudo-Voigt
};

// The textbook absorptions: a Lorentzian of half width at half height sqrt(3)/2 x widthPp, a
// Gaussian of standard deviation widthPp / 2 (the derivative's extremes lie at +-sigma).
inline double absorptionAt(const Absorption& a, double field) {
  const double x = field - a.centre;
  const double gamma = std::sqrt(3.0) / 2 * a.widthPp;
  const double sigma = a.widthPp / 2;
  const double lorentzian = gamma / std::numbers::pi / (x * x + gamma * gamma);
  const double gaussian = std::exp(-x * x / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * std::numbers::pi));
  const double eta = a.shape == LineShape::lorentzian ? 1 : a.shape == LineShape::gaussian ? 0 : a.fraction;
  return a.area * (eta * lorentzian + (1 - eta) * gaussian);
}

inline double derivativeAt(const Absorption& a, double field) {
  const double h = 1e-4;
  return (absorptionAt(a, field + h) - absorptionAt(a, field - h)) / (2 * h);
}

struct Spectrum {
  ArrayHeader header;
  std::vector<int16_t> samples;
  std::vector<double> clean;  // before the noise and the rounding

  SpectrumRange all() const { return {samples, &header, 0, header.lastPoint}; }
};

inline ArrayHeader headerOf(double centre, double sweep, int points, double frequency) {
  ArrayHeader h;
  h.lastPoint = static_cast<int16_t>(points - 1);
  h.fieldCenter = static_cast<float>(centre);
  h.fieldSweep = static_cast<float>(sweep);
  h.frequency = static_cast<float>(frequency);
  return h;
}

// The field of a point as the header's axis gives it, in double precision: the tests compare
// against their own truth, not the program's rounding.
inline double fieldOf(const ArrayHeader& h, int point) {
  return h.fieldCenter - h.fieldSweep / 2.0 + h.fieldSweep * point / static_cast<double>(h.lastPoint);
}

inline Spectrum spectrum(const ArrayHeader& header, const std::vector<Absorption>& lines, double noise,
                         unsigned seed = 1, double offset = 40, double slopePerPoint = 0.02) {
  Spectrum s{header, {}, {}};
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0, 1);
  for (int i = 0; i <= header.lastPoint; ++i) {
    double y = offset + slopePerPoint * i;
    for (const Absorption& a : lines) y += derivativeAt(a, fieldOf(header, i));
    s.clean.push_back(y);
    s.samples.push_back(static_cast<int16_t>(std::lround(y + noise * normal(random))));
  }
  return s;
}

}  // namespace tavi::synthetic
