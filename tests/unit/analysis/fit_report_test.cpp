// How a fitted figure is printed: its error to two significant digits and the value to the
// same place, an exponent where fixed decimals would run long, and words where there is no
// error to give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// A sentence of the report within 80 columns: whole when it fits, else broken at blanks with
// every word kept, the rows after the first indented.
TEST(FitReport, SentencesKeepWithinEightyColumns) {
  const std::string shortOne = "Another start gives a1 7.092, a2 6.907 G with RMS 2165.7 (this one 2160.0)";
  EXPECT_EQ(analysis_dialogue::sentenceRows(shortOne), std::vector<std::string>{shortOne});
  const std::string longOne =
      "Another start gives B0 3400.000 G, a1 15.000, a2 6.907, a3 1.234 G with RMS 2165.7 (this one 2160.0)";
  const std::vector<std::string> rows = analysis_dialogue::sentenceRows(longOne);
  ASSERT_EQ(rows.size(), 2u);
  std::string joined;
  for (const std::string& row : rows) {
    EXPECT_LE(row.size(), 79u) << row;
    joined += (joined.empty() ? "" : " ") + row.substr(row.find_first_not_of(' '));
  }
  EXPECT_EQ(joined, longOne);
  EXPECT_EQ(rows[1].rfind("  ", 0), 0u) << rows[1];
}

}  // namespace
}  // namespace tavi
