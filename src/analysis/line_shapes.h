#pragma once
// The first-derivative line shapes of field-modulated cw EPR, each normalised so that its
// absorption (the first integral) has unit area: times an area in counts x G^2 it is a
// derivative spectrum in counts whose double integral is that area. Templates, so that the
// fits' automatic derivatives run through them.
#include <ceres/jet.h>

#include <cmath>

#include "analysis/fit.h"

namespace tavi::line_shapes {

inline constexpr double kPi = 3.14159265358979323846;

// Gaussian absorption exp(-x^2 / 2 s^2) / (s sqrt(2 pi)): its derivative peaks at x = -+s, so
// the peak-to-peak width is 2 s.
template <typename T>
T gaussianDerivative(const T& x, const T& widthPp) {
  using std::exp;
  const T s = widthPp * 0.5;
  const T u = x / s;
  return -u * exp(-0.5 * u * u) / (s * s * std::sqrt(2 * kPi));
}

// Lorentzian absorption (g / pi) / (x^2 + g^2): its derivative peaks at x = -+g / sqrt 3, so the
// peak-to-peak width is 2 g / sqrt 3.
template <typename T>
T lorentzianDerivative(const T& x, const T& widthPp) {
  const T g = widthPp * (std::sqrt(3.0) / 2);
  const T q = x * x + g * g;
  return -2.0 * x * g / (kPi * q * q);
}

// Pseudo-Voigt: the Lorentzian fraction eta of a Lorentzian, the rest a Gaussian, both with the
// same peak-to-peak width (the sum's own width lies between, and equals it at eta 0 and 1).
template <typename T>
T pseudoVoigtDerivative(const T& x, const T& widthPp, const T& eta) {
  return eta * lorentzianDerivative(x, widthPp) + (1.0 - eta) * gaussianDerivative(x, widthPp);
}

// The shape chosen, at x with the width and fraction given (the fraction read by the
// pseudo-Voigt alone).
template <typename T>
T shapeAt(LineShape shape, const T& x, const T& widthPp, const T& eta) {
  switch (shape) {
    case LineShape::lorentzian: return lorentzianDerivative(x, widthPp);
    case LineShape::gaussian: return gaussianDerivative(x, widthPp);
    default: return pseudoVoigtDerivative(x, widthPp, eta);
  }
}
template <typename T>
T derivativeShape(LineShape shape, const T& x, const T& widthPp, const T& eta) {
  return shapeAt(shape, x, widthPp, eta);
}

// The same for the fits' automatic derivatives: a shape depends on three values only, so it is
// differentiated in those three, and the chain rule carries the result onto all the fit's
// parameters; the same derivatives at a fraction of the work of a full-width jet.
template <int N>
ceres::Jet<double, N> derivativeShape(LineShape shape, const ceres::Jet<double, N>& x,
                                      const ceres::Jet<double, N>& widthPp,
                                      const ceres::Jet<double, N>& eta) {
  using Local = ceres::Jet<double, 3>;
  const Local s = shapeAt(shape, Local(x.a, 0), Local(widthPp.a, 1), Local(eta.a, 2));
  ceres::Jet<double, N> out;
  out.a = s.a;
  out.v = s.v[0] * x.v + s.v[1] * widthPp.v;
  if (shape == LineShape::pseudoVoigt) out.v += s.v[2] * eta.v;
  return out;
}

// Area of a line from its derivative's peak-to-peak amplitude and width (the start values):
// sqrt(2 pi e) / 8 for the Gaussian, pi / sqrt 3 for the Lorentzian, the mixture in between.
inline double areaFromAmplitude(double amplitudePp, double widthPp, double eta) {
  const double gaussian = std::sqrt(2 * kPi * std::exp(1.0)) / 8;
  const double lorentzian = kPi / std::sqrt(3.0);
  return amplitudePp * widthPp * widthPp * (eta * lorentzian + (1 - eta) * gaussian);
}

}  // namespace tavi::line_shapes
