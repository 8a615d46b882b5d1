// How a fitted figure is printed: its error to two significant digits and the value to the
// same place, an exponent where fixed decimals would run long, and words where there is no
// error to give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/analysis_dialogue.h"

namespace tavi {
namespace {

TEST(FitReport, FiguresToTwoSignificantDigitsOfTheirError) {
  const struct {
    const char* label;
    Estimate e;
    const char* unit;
    const char* text;
  } cases[] = {
      {"g =", {2.0058, 0.000004}, "", "g = 2.0058000 +- 0.0000040"},
      {"B0 =", {3348.331652, 0.0000897}, "G", "B0 = 3348.331652 +- 0.000090 G"},
      {"dBpp =", {1.50327, 0.0996}, "G", "dBpp = 1.50 +- 0.10 G"},
      {"area =", {4305.1, 1.38}, "counts x G^2", "area = 4305.1 +- 1.4 counts x G^2"},
      {"area =", {4305, 123}, "counts x G^2", "area = 4300 +- 120 counts x G^2"},
      {"area =", {1.7e8, 2.4e9}, "counts x G^2", "area = 1.7E+08 +- 2.4E+09 counts x G^2"},
      {"area =", {-52345678, 12345}, "", "area = -5.2346E+07 +- 1.2E+04"},
      {"Lorentzian fraction =", {1, 0, true}, "", "Lorentzian fraction = 1.0000 at its bound"},
      {"a1 =", {7.1, NAN}, "G", "a1 = 7.1000 G, error not determined: the data do not fix it"},
      {"Lorentzian fraction =", {1, 0}, "", "Lorentzian fraction = 1.0000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(analysis_dialogue::estimateText(c.label, c.e, c.unit), c.text) << c.text;
}

}  // namespace
}  // namespace tavi
