// The lists of a series run as the operator types them, and the requests before each array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/series_run.h"
#include "core/workspace.h"

namespace tavi {
namespace {

TEST(SeriesRun, ListsAreReadOrRefusedWithTheReason) {
  struct Case {
    const char* typed;
    std::vector<float> powers;  // empty: refused
    const char* reason;
  } cases[] = {
      {"0.5 1 2 4", {0.5f, 1, 2, 4}, ""},
      {" 0.5,1, 2 ,200 ", {0.5f, 1, 2, 200}, ""},
      {"2", {}, "A series has 2 to 4 powers"},
      {"1 2 3 4 5", {}, "A series has 2 to 4 powers"},
      {"1 two", {}, "Not a power: two"},
      {"1 2e", {}, "Not a power: 2e"},
      {"1 0", {}, "Not above 0 and at most 200 mW: 0"},
      {"1 -2", {}, "Not above 0 and at most 200 mW: -2"},
      {"1 201", {}, "Not above 0 and at most 200 mW: 201"},
      {"1 nan", {}, "Not a power: nan"},
  };
  // Rows share one loop: an empty powers list marks a refusal, so the typed text is then checked
  // against the reason instead of the values.
  for (const Case& c : cases) {
    std::string error;
    const auto read = readPowerList(c.typed, 4, error);
    if (c.powers.empty()) {
      EXPECT_FALSE(read) << c.typed;
      EXPECT_EQ(error, c.reason) << c.typed;
    } else {
      // Stops the test on a refusal, since the comparison below dereferences the result.
      ASSERT_TRUE(read) << c.typed << ": " << error;
      EXPECT_EQ(*read, c.powers) << c.typed;
    }
  }
  std::string error;
  // The general reader takes the upper limit, quantity and unit from its caller. Here 100 passes
  // and 1001 exceeds 1000, so the message quotes 1001 with K.
  EXPECT_FALSE(readSeriesList("100 1001", 4, 1000, "temperature", "K", error));
  EXPECT_EQ(error, "Not above 0 and at most 1000 K: 1001");
  // The single value 4 lies within the limit of 100, so it is the count that refuses it; the
  // message uses the plural of the name passed in.
  EXPECT_FALSE(readSeriesList("4", 4, 100, "modulation amplitude", "G", error));
  EXPECT_EQ(error, "A series has 2 to 4 modulation amplitudes");
}

TEST(SeriesRun, TheRequestSaysTheSettingWithADecimal) {
  EXPECT_EQ(powerText(2), "2.0");
  EXPECT_EQ(powerText(0.5f), "0.5");
  EXPECT_EQ(powerText(12.5f), "12.5");
  EXPECT_EQ(powerText(200), "200.0");
  EXPECT_EQ(powerText(0.25f), "0.25");
  // The request combines the quantity's name and unit with the same decimal form as powerText, so
  // 2 reads "2.0 mW".
  EXPECT_EQ(settingRequest(RunSeries::power, 2), "Set the microwave power to 2.0 mW, then hit ENTER");
  EXPECT_EQ(settingRequest(RunSeries::modulation, 0.5f),
            "Set the modulation amplitude to 0.5 G, then hit ENTER");
  EXPECT_EQ(settingRequest(RunSeries::temperature, 100), "Set the temperature to 100.0 K, then hit ENTER");
  EXPECT_EQ(fitOffer(RunSeries::power), "Fit the power saturation series now (Y/N)? ");
}

// SequentialArrays counts the arrays after the first, so 2 means a run of three, matching the
// three powers. A plan that does not fit the run yields null rather than an error.
TEST(SeriesRun, APlanAppliesToARunOfItsLength) {
  Workspace ws;
  ws.Board.console.series = {RunSeries::power, {1, 2, 4}, 0};
  ws.Acquisition.SequentialArrays = 2;
  EXPECT_NE(activeSeries(ws), nullptr);
  ws.Acquisition.SequentialArrays = 3;  // four arrays for three powers: a plain run
  EXPECT_EQ(activeSeries(ws), nullptr);
  // Kinetics lists no settings, so there is no list length to match: the 3 still set above, four
  // arrays, is accepted.
  ws.Board.console.series = {RunSeries::kinetics, {}, 60};
  EXPECT_NE(activeSeries(ws), nullptr);  // kinetics: any run of two arrays or more
  // Zero further arrays leaves a single one, too short even for kinetics.
  ws.Acquisition.SequentialArrays = 0;
  EXPECT_EQ(activeSeries(ws), nullptr);
}

}  // namespace
}  // namespace tavi
