#include "launcher/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavi {
namespace {

TEST(LauncherOptions, GoodAndBad) {
  LauncherOptions o;
  std::string error;
  ASSERT_TRUE(parseLauncherOptions(
      {"--headless", "--keys", "-", "--drive", "c=/tmp", "--adapter", "ega64", "--clock",
       "12-31-1999 23:59:00", "--seed", "42", "--plotter", "out.hpgl", "--keep-scans", "kept"},
      o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.keys_file, "-");
  EXPECT_EQ(o.drives.at('C'), "/tmp");
  EXPECT_EQ(o.adapter, Adapter::kEga64);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.keep_scans, "kept");
  ASSERT_TRUE(parseLauncherOptions({"--web", "[::1]:0", "--web-token", "0123456789abcdef-._~"}, o, error))
      << error;
  EXPECT_EQ(o.web, "[::1]:0");
  EXPECT_EQ(o.web_token, "0123456789abcdef-._~");
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--headless"},
                                             {"--keys", "x"},
                                             {"--headless", "--keys"},
                                             {"--headless", "--keys", "x", "--drive", "C:/tmp"},
                                             {"--adapter", "mda"},
                                             {"--clock", "yesterday"},
                                             {"--seed", "-1"},
                                             {"--board", "isa"},
                                             {"--keep-scans"},
                                             {"--keep-scans", ""},
                                             {"--headless", "--keys", "x", "--board", "ports"},
                                             {"--web"},
                                             {"--web", "65536"},
                                             {"--web", "::1:80"},
                                             {"--web", ":80"},
                                             {"--web-token", "0123456789abcdef"},
                                             {"--web", "80", "--web-token", "short"},
                                             {"--web", "80", "--web-token", "0123456789abcdef?&"},
                                             {"--verbose"}})
    EXPECT_FALSE(parseLauncherOptions(bad, o, error)) << bad[0];
}

TEST(LauncherOptions, DoubleDashEndsTheOptions) {
  const std::string operand = " after --; the program takes only options";
  const struct {
    std::vector<std::string> args;
    std::string error;  // empty: the options are taken
    std::string screen;
  } cases[] = {
      {{"--"}, "", ""},
      {{"--headless", "--keys", "-", "--"}, "", ""},
      {{"--headless", "--keys", "-", "--screen", "--", "--"}, "", "--"},  // a value, then the end
      {{"--", "--headless", "--keys", "-"}, "unexpected argument --headless" + operand, ""},
      {{"--seed", "3", "--", "SPECTRUM.FLS"}, "unexpected argument SPECTRUM.FLS" + operand, ""},
      {{"--", "--"}, "unexpected argument --" + operand, ""},
      {{"--headless", "--"}, "--headless needs --keys FILE", ""},  // checked as without it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    LauncherOptions o;
    std::string error;
    EXPECT_EQ(parseLauncherOptions(c.args, o, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(o.screen_file, c.screen);
  }
}

}  // namespace
}  // namespace tavi
