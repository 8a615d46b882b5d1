/*
 * Checks the launcher's command line from two sides. Four tests hand argument lists to the parser
 * in-process and compare its return value and the option fields it filled, several also its exact
 * error text. The last test starts the real program instead, because which CPUs a process may use
 * depends on the machine, and the outcome shows in the exit status, the printed message and the
 * window. Where a table holds an expected error text, an empty one stands for success, so one
 * string drives both the return value and the message check.
 */
#include "launcher/options.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "rigs/virtual_display.h"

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
  // The letter was typed in lower case and has to be stored in upper case. at() throws for a
  // missing key, so an entry kept under 'c' fails here instead of passing as a new empty one.
  EXPECT_EQ(o.drives.at('C'), "/tmp");
  EXPECT_EQ(o.adapter, Adapter::kEga64);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.keep_scans, "kept");
  // An IPv6 host needs its brackets: [::1]:0 passes, while ::1:80 is among the refused lists
  // below. Port 0 is accepted, 65536 is not. The object still holds the headless options of the
  // parse above, which must not stand in the way of the new list.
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

// Nothing may follow the -- that ends the options: SPECTRUM.FLS is refused there, and so are an
// otherwise valid --headless and a second --.
TEST(LauncherOptions, DoubleDashEndsTheOptions) {
  const std::string operand = " after --; the program takes only options";
  const struct {
    std::vector<std::string> args;
    std::string error;  // empty: the options are taken
    // Compared in refused rows too, where it has to be empty. An option that needs a value takes
    // even -- as that value, so the --screen row needs another -- to end the options.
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
    // The two flags count only in rows that are taken. --help does not cut the parse short: an
    // unknown --verbose after it still has the list refused.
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
  // The real card needs its wiring file and a window; the simulated one runs headless, with or
  // without the file. --list-daq takes an optional device and needs no --board.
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
  // The word after --list-daq is an option here, so it is not taken as the device. The default
  // /dev/comedi0 must also replace the /dev/comedi3 that the parse above left in the same object.
  ASSERT_TRUE(parseLauncherOptions({"--list-daq", "--board", "comedi-sim"}, o, error));
  EXPECT_EQ(o.list_daq_device, "/dev/comedi0");
  EXPECT_TRUE(o.comedi_sim);
}

TEST(LauncherOptions, FastScanCpu) {
  // The refused value follows as it was typed, so the row with an empty value expects this text
  // alone, trailing space included.
  const std::string wants = "--fast-scan-cpu wants a CPU number (0, 1, ...), not ";
  const struct {
    std::vector<std::string> args;
    std::string error;  // empty: taken
    // -1 stands for no CPU chosen and is expected after each refusal, even in the headless row,
    // where the number 1 itself is well formed.
    int cpu;
  } cases[] = {
      {{}, "", -1},
      {{"--fast-scan-cpu", "3"}, "", 3},
      {{"--fast-scan-cpu", "0", "--board", "ports"}, "", 0},
      {{"--fast-scan-cpu"}, "--fast-scan-cpu needs a value", -1},
      {{"--fast-scan-cpu", ""}, wants, -1},
      {{"--fast-scan-cpu", "-1"}, wants + "-1", -1},
      {{"--fast-scan-cpu", "3x"}, wants + "3x", -1},
      {{"--fast-scan-cpu", "two"}, wants + "two", -1},
      {{"--fast-scan-cpu", "99999999999"}, wants + "99999999999", -1},
      {{"--headless", "--keys", "x", "--fast-scan-cpu", "1"},
       "--fast-scan-cpu belongs to the window; headless runs are on the virtual clock", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    LauncherOptions o;
    std::string error;
    EXPECT_EQ(parseLauncherOptions(c.args, o, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(o.fast_scan_cpu, c.cpu);
  }
}

// The window program with --fast-scan-cpu, started from a thread narrowed to the process's first
// CPU (the child inherits it, as every process inherits a mask without a core kept free with
// isolcpus): a CPU the machine lacks is refused before a window opens (no display is given it,
// so a program that got past the check would end with 1, not 2); the process's last CPU, off
// its mask but its to ask for, opens the window.
TEST(LauncherOptions, FastScanCpuTheProcessMayNotUseIsRefusedAtStart) {
  const SandboxDir sandbox("tavi-cpu");
  const std::filesystem::path& dir = sandbox.dir;
  cpu_set_t process;
  CPU_ZERO(&process);
  ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
  // Lowest and highest CPU of the mask: with CPUs 2, 3 and 5 allowed, first becomes 2 and last 5.
  // Both scans end because a mask read successfully holds at least one CPU.
  int first = 0, last = CPU_SETSIZE - 1;
  while (!CPU_ISSET(first, &process)) ++first;
  while (!CPU_ISSET(last, &process)) --last;
  const auto start = [&](Child& tavi, int cpu, const std::vector<std::string>& env) {
    // With pid 0 the affinity call narrows the calling thread alone, so a short-lived thread keeps
    // the test's own mask whole. Joining at once keeps the captured references valid. A failed
    // ASSERT leaves only this lambda, and the test goes on.
    std::thread([&] {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(first, &one);
      // Has to come before the spawn, since the child takes over the mask its parent thread has at
      // that moment.
      ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
      ASSERT_TRUE(spawn(tavi, {TAVI_BINARY, "--fast-scan-cpu", std::to_string(cpu)}, env,
                        dir.string(), (dir / "tavi.txt").string()));
    }).join();
  };

  std::vector<std::string> no_display;
  for (const std::string& s : windowEnvironment(""))
    if (!s.starts_with("DISPLAY=")) no_display.push_back(s);
  // Glibc's cpu_set_t covers 1024 CPUs, so 1000 fits into the set and 100000 lies beyond it; both
  // must end in the same refusal.
  for (int cpu : {1000, 100000}) {
    Child tavi;
    start(tavi, cpu, no_display);
    EXPECT_TRUE(waitUntil([&] { return tavi.ended(); }));
    // The exit code means something only after a normal exit, so a child killed by a signal fails
    // here too.
    EXPECT_TRUE(WIFEXITED(tavi.status) && WEXITSTATUS(tavi.status) == 2) << tavi.status;
    const std::string said = readAll(dir / "tavi.txt");
    EXPECT_TRUE(said.starts_with("tavi: --fast-scan-cpu " + std::to_string(cpu) +
                                 ": not a CPU this process may use (it may use CPUs "))
        << said;
    // The list must reach the last CPU of the test's own mask although the child was started on
    // the first alone.
    EXPECT_TRUE(said.ends_with(std::to_string(last) + ")\n")) << said;
  }

  // From here on an X server is needed. The refusals above are already checked when a machine
  // without one skips the rest.
  VirtualDisplay display(dir);
  if (!display.reason.empty()) GTEST_SKIP() << display.reason;
  XClientPtr x = connectX(display.name);
  if (!x) GTEST_SKIP() << "cannot connect to Xvfb on " << display.name;
  Child tavi;
  start(tavi, last, windowEnvironment(display.name));
  EXPECT_NE(shownWindow(*x, tavi), 0u) << readAll(dir / "tavi.txt");
}

}  // namespace
}  // namespace tavi
