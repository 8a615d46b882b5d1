// The power list of a power series as the operator types it, and the power as the request
// says it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/power_series.h"

namespace tavi {
namespace {

// The reason is compared whole, so rewording a message breaks this test. Refusals of a value quote
// it as typed, as "2e" shows: a leading number does not save an entry with trailing characters.
TEST(PowerSeries, ListsAreReadOrRefusedWithTheReason) {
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
  for (const Case& c : cases) {
    std::string error;
    const auto read = readPowerList(c.typed, 4, error);
    if (c.powers.empty()) {
      EXPECT_FALSE(read) << c.typed;
      EXPECT_EQ(error, c.reason) << c.typed;
    } else {
      // A fatal check, because the next line dereferences the result and must not run on an empty
      // one.
      ASSERT_TRUE(read) << c.typed << ": " << error;
      // Exact float equality holds here because 0.5 and the whole numbers in the table have exact
      // binary forms.
      EXPECT_EQ(*read, c.powers) << c.typed;
    }
  }
}

// Whole values gain ".0", while 0.25 keeps both decimals rather than being rounded to one.
TEST(PowerSeries, TheRequestSaysThePowerWithADecimal) {
  EXPECT_EQ(powerText(2), "2.0");
  EXPECT_EQ(powerText(0.5f), "0.5");
  EXPECT_EQ(powerText(12.5f), "12.5");
  EXPECT_EQ(powerText(200), "200.0");
  EXPECT_EQ(powerText(0.25f), "0.25");
}

}  // namespace
}  // namespace tavi
