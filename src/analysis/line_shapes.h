#pragma once
// The first-derivative line shapes of field-modulated cw EPR, each normalised so that its
// absorption (the first integral) has unit area: times an area in counts x G^2 it is a
// derivative spectrum in counts whose double integral is that area.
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

// The shape's value and its derivatives in x, the peak-to-peak width and the fraction, in closed
// form: what the fits' Jacobians are made of (automatic derivatives through the whole model
// would carry every parameter through every line).
//   Gaussian, s = w / 2, u = x / s, E = exp(-u^2 / 2):  G = -x E / (s^3 sqrt(2 pi)),
//     dG/dx = -(1 - u^2) E / (s^3 sqrt(2 pi)),  dG/ds = -x E (u^2 - 3) / (s^4 sqrt(2 pi)).
//   Lorentzian, g = w sqrt 3 / 2, q = x^2 + g^2:  L = -2 x g / (pi q^2),
//     dL/dx = -2 g (g^2 - 3 x^2) / (pi q^3),  dL/dg = -2 x (x^2 - 3 g^2) / (pi q^3).
struct ShapeValue {
  double value = 0, dx = 0, dWidth = 0, dFraction = 0;
};
inline ShapeValue gaussianWithDerivatives(double x, double widthPp) {
  const double s = 0.5 * widthPp, u = x / s;
  // Beyond 9 deviations the line is below a double's resolution of its own peak; exp would
  // only take its slow path towards underflow there.
  if (u * u > 80) return {};
  const double e = std::exp(-0.5 * u * u) / (std::sqrt(2 * kPi) * s * s * s);
  return {-x * e, -(1 - u * u) * e, -0.5 * x * e * (u * u - 3) / s, 0};
}
inline ShapeValue lorentzianWithDerivatives(double x, double widthPp) {
  const double g = widthPp * (std::sqrt(3.0) / 2), q = x * x + g * g;
  const double f = 2 / (kPi * q * q * q);
  return {-2 * x * g / (kPi * q * q), -g * (g * g - 3 * x * x) * f,
          -x * (x * x - 3 * g * g) * f * (std::sqrt(3.0) / 2), 0};
}
inline ShapeValue shapeWithDerivatives(LineShape shape, double x, double widthPp, double eta) {
  switch (shape) {
    case LineShape::lorentzian: return lorentzianWithDerivatives(x, widthPp);
    case LineShape::gaussian: return gaussianWithDerivatives(x, widthPp);
    default: {
      const ShapeValue l = lorentzianWithDerivatives(x, widthPp), g = gaussianWithDerivatives(x, widthPp);
      return {eta * l.value + (1 - eta) * g.value, eta * l.dx + (1 - eta) * g.dx,
              eta * l.dWidth + (1 - eta) * g.dWidth, l.value - g.value};
    }
  }
}

// Area of a line from its derivative's peak-to-peak amplitude and width (the start values):
// sqrt(2 pi e) / 8 for the Gaussian, pi / sqrt 3 for the Lorentzian, the mixture in between.
inline double areaFromAmplitude(double amplitudePp, double widthPp, double eta) {
  const double gaussian = std::sqrt(2 * kPi * std::exp(1.0)) / 8;
  const double lorentzian = kPi / std::sqrt(3.0);
  return amplitudePp * widthPp * widthPp * (eta * lorentzian + (1 - eta) * gaussian);
}

}  // namespace tavi::line_shapes
