// The shapes the fits' Jacobians are built from, against the tests' own textbook absorptions
// differentiated numerically: the value is the absorption's derivative, and its derivatives in
// the field, the width and the fraction are those of central differences.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/line_shapes.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

using synthetic::Absorption;

TEST(LineShapes, ValuesAndDerivativesAgainstCentralDifferences) {
  const LineShape shapes[] = {LineShape::lorentzian, LineShape::gaussian, LineShape::pseudoVoigt};
  for (LineShape shape : shapes)
    for (double width : {0.3, 1.5, 7.0})
      for (double x : {-2.1 * width, -0.4 * width, 0.0, 0.07 * width, 0.9 * width, 3.3 * width}) {
        const double eta = 0.35;
        const line_shapes::ShapeValue s = line_shapes::shapeWithDerivatives(shape, x, width, eta);
        const auto at = [&](double field, double w, double fraction) {
          return synthetic::derivativeAt(Absorption{shape, 0, w, 1, fraction}, field);
        };
        const double h = 1e-4 * width, scale = 1 / (width * width);
        const std::string what = std::to_string(static_cast<int>(shape)) + " w " + std::to_string(width) +
                                 " x " + std::to_string(x);
        EXPECT_NEAR(s.value, at(x, width, eta), 1e-6 * scale) << what;
        EXPECT_NEAR(s.dx, (at(x + h, width, eta) - at(x - h, width, eta)) / (2 * h), 1e-4 * scale / width)
            << what;
        EXPECT_NEAR(s.dWidth, (at(x, width + h, eta) - at(x, width - h, eta)) / (2 * h),
                    1e-4 * scale / width)
            << what;
        if (shape == LineShape::pseudoVoigt)
          EXPECT_NEAR(s.dFraction, at(x, width, 1) - at(x, width, 0), 1e-6 * scale) << what;
        else
          EXPECT_EQ(s.dFraction, 0) << what;
      }
}

}  // namespace
}  // namespace tavi
