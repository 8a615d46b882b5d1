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

TEST(LauncherOptions, HelpAndVersionRunNothing) {
  // Asked for help or the version, the program runs nothing, so the other options need not fit
  // together; a wrong option is still wrong.
  const struct {
    std::vector<std::string> args;
    bool taken, help, version;
  } cases[] = {
      {{"--help"}, true, true, false},
      {{"--version"}, true, false, true},
      {{"--headless", "--help"}, true, true, false},
      {{"--keys", "x", "--board", "ports", "--version"}, true, false, true},
      {{"--help", "--verbose"}, false, false, false},
      {{"--seed", "--help"}, false, false, false},  // the value of --seed, and no number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    LauncherOptions o;
    std::string error;
    ASSERT_EQ(parseLauncherOptions(c.args, o, error), c.taken) << error;
    if (!c.taken) continue;
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
  }
}

TEST(LauncherOptions, ComediCards) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: taken
  };
  const Case cases[] = {
      {{"--board", "comedi", "--daq", "card.ini"}, ""},
      {{"--headless", "--keys", "x", "--board", "comedi-sim"}, ""},
      {{"--headless", "--keys", "x", "--board", "comedi-sim", "--daq", "card.ini"}, ""},
      {{"--board", "comedi"}, "--board comedi needs --daq FILE, the card's wiring"},
      {{"--headless", "--keys", "x", "--board", "comedi", "--daq", "card.ini"},
       "--board comedi belongs to the window; headless runs use --board comedi-sim"},
      {{"--daq", "card.ini"}, "--daq wires a Comedi card: it goes with --board comedi or comedi-sim"},
      {{"--board", "comedi-sim", "--daq"}, "--daq needs a value"},
      {{"--list-daq"}, ""},
      {{"--list-daq", "/dev/comedi3"}, ""},
      {{"--list-daq", "--board", "comedi-sim"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    LauncherOptions o;
    std::string error;
    EXPECT_EQ(parseLauncherOptions(c.args, o, error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  LauncherOptions o;
  std::string error;
  ASSERT_TRUE(parseLauncherOptions({"--list-daq", "/dev/comedi3"}, o, error));
  EXPECT_TRUE(o.list_daq);
  EXPECT_EQ(o.list_daq_device, "/dev/comedi3");
  ASSERT_TRUE(parseLauncherOptions({"--list-daq", "--board", "comedi-sim"}, o, error));
  EXPECT_EQ(o.list_daq_device, "/dev/comedi0");
  EXPECT_TRUE(o.comedi_sim);
}

}  // namespace
}  // namespace tavi
