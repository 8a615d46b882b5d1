// The scans through the simulated Comedi device, driven by key scripts as an operator would:
// every mode records the sample's lines where the old card's simulated path does; pause, resume
// and abort in each mode; a wiring that leaves a signal out is refused by name; --list-daq.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rigs/e2e_support.h"
#include "rigs/scan_modes.h"
#include "rigs/virtual_display.h"
#include "rigs/x_client.h"

namespace tavi {
namespace {

const std::vector<std::string> kComediSim = {"--board", "comedi-sim"};

std::vector<std::string> withDrive(std::vector<std::string> options, const TempDirectory& drive) {
  for (const std::string& o : drive.option()) options.push_back(o);
  return options;
}

// The centres of the lines of one mode's data file, acquired through the given board, and the
// spectrum's height (its highest value less its lowest).
std::vector<double> modeLineCentres(const ScanModeCase& c, const std::vector<std::string>& board,
                                    double& height) {
  TempDirectory drive;
  const HeadlessRun run = runHeadless(scanModeScript(c), withDrive(board, drive));
  EXPECT_EQ(run.status, 0) << c.name << run.errors << run.screen;
  EXPECT_TRUE(screenShows(run.dump(1), "written")) << c.name << run.screen;
  const std::vector<double> values = dataFileValues(drive.path / (std::string(c.name) + ".FLS"));
  EXPECT_EQ(values.size(), static_cast<size_t>(c.points)) << c.name;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  height = values.empty() ? 0 : *high - *low;
  return lineCentres(values, c.field);
}

TEST(ComediE2e, EveryModeRecordsTheLinesWhereTheOldCardDoes) {
  std::vector<ScanModeCase> cases = scanModeCases();
  // Three Varian external scans of 20 s, 15 s apart: the card's clock runs on between them.
  ScanModeCase again = cases[0];
  again.name = "VAREXT3";
  again.settings =
      "keys Right*4 Enter\nwait Enter the number of scans\nline 3\nwait Scans =  3\n"
      "keys Left*7 Enter\nwait Enter the time to wait between scan\nline 15\n"
      "wait 15  sec between scans\nkeys Right*3\n" +  // back to " Acquire data"
      again.settings;
  cases.push_back(again);
  for (const ScanModeCase& c : cases) {
    double old_height = 0, comedi_height = 0;
    const std::vector<double> old_card = modeLineCentres(c, {}, old_height);
    const std::vector<double> comedi = modeLineCentres(c, kComediSim, comedi_height);
    // Every scan of the run measured the lines, as on the old card.
    EXPECT_NEAR(comedi_height, old_height, old_height / 20) << c.name;
    // The point spacing in gauss: the field of one point to the next in the middle of the scan.
    const double spacing = std::abs(c.field(c.points / 2 + 1) - c.field(c.points / 2));
    ASSERT_EQ(old_card.size(), 4u) << c.name;
    ASSERT_EQ(comedi.size(), old_card.size()) << c.name;
    for (size_t k = 0; k < old_card.size(); ++k)
      EXPECT_NEAR(comedi[k], old_card[k], spacing / 10) << c.name << " line " << k;
  }
}

// In each mode: three scans (five fast ones), Ctrl-W after the first (the second fast one) pauses,
// the run resumes to its end, and the next run is aborted with Ctrl-X in its first scan.
TEST(ComediE2e, PauseResumeAndAbortInEachMode) {
  struct Mode {
    const char* name;
    int toggles;
    bool fastScan;
    int scans;
    // When Ctrl-W comes: the Bruker family holds the scan-control line a second after each
    // scan, eating keys, so there it comes in the wait for the second scan.
    std::string beforePause;
    std::string beforeAbort;
    const char* pausedLeft;  // what the menu shows of the paused run
  };
  const Mode modes[] = {{"VAREXT", 0, false, 3, "wait Scan 1  of 3  complete.\n",
                         "wait Starting scan  1\n", " 2  scans left"},
                        {"BRUKER", 1, false, 3, "wait Starting scan  2\nsleep 2\n",
                         "wait Starting scan  1\nsleep 2\n", " 2  scans left"},
                        {"VARINT", 2, false, 3, "wait Starting scan  2\nsleep 2\n",
                         "wait Starting scan  1\nsleep 2\n", " 2  scans left"},
                        {"FAST", 0, true, 5, "wait Scan 2  of 5  complete.\n",
                         "wait Scan 1  of 5  complete.\n", " 3  scans left"}};
  for (const Mode& m : modes) {
    const std::string scans = std::to_string(m.scans);
    const std::string pause =
        m.fastScan ? "Data acquisition PAUSE." : "Pause during data acquisition.";
    const std::string aborted =
        m.fastScan ? "Data acquisition ABORT." : "Data acquisition is aborted!";
    const std::string script =
        startupWithFamily(m.toggles) + (m.fastScan ? kFastScanMode : "") +
        "keys Enter\n"
        "wait DATA ACQUISITION MENU\n"
        "keys Right Right Right Right Enter\n"  // " Scans = "
        "wait Enter the number of scans\n"
        "line " +
        scans +
        "\n"
        "wait Scans =  " +
        scans +
        "\n"
        "keys Up Left Enter\n" +  // " Acquire data"
        m.beforePause +
        "keys Ctrl-W\n"
        "wait " +
        pause +
        "\n"
        "keys Enter\n"
        "wait scans left\n"
        "dump\n"  // 0
        "keys Enter\n" +
        (m.fastScan ? "wait Scan 5  of 5  complete.\nsleep 1\n"  // the title stays meanwhile
                    : "wait Starting scan  2\nwait DATA ACQUISITION MENU\n") +
        "dump\n"  // 1
        "keys Enter\n" +
        m.beforeAbort +
        "keys Ctrl-X\n"
        "wait " +
        aborted +
        "\n"
        "keys Enter\n"
        "wait DATA ACQUISITION MENU\n"
        "dump\n"  // 2
        "keys Left Enter\n"
        "wait MAIN MENU\n"
        "keys Left Left Enter\n" +
        confirmExitAndEnd();
    const HeadlessRun run = runHeadless(script, kComediSim);
    ASSERT_EQ(run.status, 0) << m.name << run.errors << run.screen;
    ASSERT_EQ(run.dumpCount(), 4u) << m.name << run.screen;
    EXPECT_TRUE(screenShows(run.dump(0), m.pausedLeft)) << m.name << run.screen;
    EXPECT_FALSE(screenShows(run.dump(1), "scans left")) << m.name;
    EXPECT_FALSE(screenShows(run.dump(2), "scans left")) << m.name;
    // The menu and its legend (lines 1 to 8) as the old card's run shows them.
    const HeadlessRun old_card = runHeadless(script);
    ASSERT_EQ(old_card.status, 0) << m.name << old_card.errors;
    for (size_t d = 0; d < 3; ++d) {
      const std::vector<std::string> comedi = run.dump(d), old = old_card.dump(d);
      ASSERT_GE(comedi.size(), 8u);
      ASSERT_GE(old.size(), 8u);
      EXPECT_EQ(std::vector<std::string>(comedi.begin(), comedi.begin() + 8),
                std::vector<std::string>(old.begin(), old.begin() + 8))
          << m.name << " dump " << d;
    }
  }
}

// The example wiring file without one signal's section, written into the directory.
std::string wiringWithout(const TempDirectory& dir, const std::string& section) {
  std::ifstream in(std::string(TAVI_SOURCE_DIR) + "/daq/pci-1716.ini");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("[" + section + "]");
  EXPECT_NE(at, std::string::npos) << section;
  const size_t next = text.find("\n[", at);
  text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
  const std::string path = (dir.path / ("no-" + section + ".ini")).string();
  std::ofstream(path) << text;
  return path;
}

TEST(ComediE2e, AScanThatNeedsASignalTheWiringLeavesOutIsRefusedByName) {
  struct Case {
    const char* section;
    int toggles;
    bool fastScan;
    const char* message;
  };
  const Case cases[] = {
      {"signal", 0, false, "The wiring names no [signal], the spectrometer's signal input"},
      {"busy", 1, false, "The wiring names no [busy], the spectrometer's busy line"},
      {"scan_control", 1, false, "The wiring names no [scan_control], the scan-control line"},
      {"sweep_divider", 2, false, "The wiring names no [sweep_divider], the sweep clock's divider"},
      {"sweep", 0, true, "The wiring names no [sweep], analogue output 1, the field sweep"},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string script = startupWithFamily(c.toggles) + (c.fastScan ? kFastScanMode : "") +
                               "keys Enter\n"
                               "wait DATA ACQUISITION MENU\n"
                               "keys Enter\n"  // " Acquire data"
                               "wait The wiring names no\n"
                               "dump\n"
                               "keys Enter\n"  // the error's pause, then the abort's
                               "wait Data acquisition\n"
                               "keys Enter\n"
                               "wait DATA ACQUISITION MENU\n"
                               "keys Left Enter\n"
                               "wait MAIN MENU\n"
                               "keys Left Left Enter\n" +
                               confirmExitAndEnd();
    const HeadlessRun run =
        runHeadless(script, {"--board", "comedi-sim", "--daq", wiringWithout(dir, c.section)});
    EXPECT_EQ(run.status, 0) << c.section << run.errors << run.screen;
    EXPECT_TRUE(screenShows(run.dump(0), c.message)) << c.section << run.screen;
    EXPECT_NE(run.errors.find(std::string("tavi: ") + c.message), std::string::npos)
        << c.section << run.errors;
  }
}

TEST(ComediE2e, ABadWiringFileEndsTheRunBeforeItStarts) {
  TempDirectory dir;
  const std::string bad = (dir.path / "bad.ini").string();
  std::ofstream(bad) << "device = /dev/comedi0\n[signal]\nsubdevice = 0\nchannel = zero\n";
  const HeadlessRun run = runHeadless(startupToMainMenu(), {"--board", "comedi-sim", "--daq", bad});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find(bad + ": line 4: [signal] channel wants a whole number, not zero"),
            std::string::npos)
      << run.errors;

  // What is no wiring file is refused at once, with the reason: nothing is read from a device
  // or waited for on a FIFO without a writer, and a directory is no empty wiring.
  const std::string fifo = (dir.path / "fifo.ini").string(), large = (dir.path / "large.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::ofstream(large) << std::string((1 << 20) + 1, ';');
  struct Case {
    std::string path, reason;
  } cases[] = {
      {bad + ".none", "no such file"},
      {"/dev/zero", "a device, not a regular file"},
      {fifo, "a FIFO, not a regular file"},
      {dir.path.string(), "a directory, not a regular file"},
      {large, "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    const HeadlessRun run =
        runHeadless(startupToMainMenu(), {"--board", "comedi-sim", "--daq", c.path});
    EXPECT_EQ(run.status, 2) << c.path;
    EXPECT_NE(run.errors.find("cannot read the wiring file " + c.path + ": " + c.reason),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.screen, "") << c.path;
  }
}

TEST(ComediE2e, ListDaqPrintsTheSubdevicesOrNamesTheDeviceItCannotOpen) {
  const HeadlessRun simulated = runTavi({"--board", "comedi-sim", "--list-daq"});
  EXPECT_EQ(simulated.status, 0) << simulated.errors;
  for (const char* line :
       {"/dev/comedi0: pci1716 (simulated), driver adv_pci1710\n",
        "subdevice 0: analogue input, 16 channels, 16 bits, timed input "
        "commands\n  range 0: -10 to 10 V\n",
        "  range 5: 0 to 10 V\n",
        "subdevice 1: analogue output, 2 channels, 16 bits, timed output "
        "commands\n",
        "subdevice 2: digital input, 16 channels\n", "subdevice 4: counter, 1 channel\n"})
    EXPECT_NE(simulated.screen.find(line), std::string::npos) << line << simulated.screen;

  TempDirectory dir;
  const std::string none = (dir.path / "comedi9").string();
  const HeadlessRun missing = runTavi({"--list-daq", none});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.screen, "");
  EXPECT_NE(missing.errors.find("tavi: cannot open " + none + ": "), std::string::npos)
      << missing.errors;
}

// An installed card: the listing through the real library.
TEST(ComediE2e, ListDaqOfAnInstalledCard) {
  if (!std::filesystem::exists("/dev/comedi0")) GTEST_SKIP() << "no /dev/comedi0 here";
  const HeadlessRun run = runTavi({"--list-daq", "/dev/comedi0"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.screen.rfind("/dev/comedi0: ", 0), 0u) << run.screen;
  EXPECT_NE(run.screen.find("subdevice 0: "), std::string::npos) << run.screen;
}

// Where the pen's ink lies in each column of a chart recorder's paper (a PNG): the mean row of
// its dark pixels, -1 in a column without any. Empty when the picture cannot be read.
std::vector<double> penTrace(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  std::vector<double> trace(image.width, -1);
  for (uint32_t x = 0; x < image.width; ++x) {
    double rows = 0, count = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
      const unsigned char* px = &pixels[(static_cast<size_t>(y) * image.width + x) * 3];
      if (px[0] + px[1] + px[2] < 300) {  // the pen's dark ink, not the pale grid
        rows += y;
        ++count;
      }
    }
    if (count) trace[x] = rows / count;
  }
  return trace;
}

// The recorder plot drives the pen and X outputs: through the Comedi device the chart
// recorder's paper is the old card's, for a Bruker plot and a Varian plot of array 0.
TEST(ComediE2e, RecorderPlotsDrawTheOldCardsPaper) {
  const std::string plotArrayZero =
      "keys Right Enter\nwait PLOTTER MENU\nkeys Right Enter\n"  // " Spectrometer plotter"
      "wait Input the destination array number\nline 0\n";
  const std::string leave =
      "wait PLOTTER MENU\nkeys Left Left Enter\nwait MAIN MENU\nkeys Down Down Down Left Enter\n" +
      confirmExitAndEnd();
  for (int toggles : {1, 0}) {  // Bruker, Varian external
    TempDirectory dir;
    const std::string script = startupWithFamily(toggles) + plotArrayZero + leave;
    std::vector<double> traces[2];
    for (int board = 0; board < 2; ++board) {
      const std::string paper = (dir.path / ("paper" + std::to_string(board) + ".png")).string();
      std::vector<std::string> options = {"--recorder", paper};
      if (board) options.insert(options.end(), kComediSim.begin(), kComediSim.end());
      const HeadlessRun run = runHeadless(script, options);
      ASSERT_EQ(run.status, 0) << toggles << run.errors << run.screen;
      EXPECT_EQ(run.screen.find("Device not"), std::string::npos) << run.screen;
      traces[board] = penTrace(paper);
    }
    ASSERT_FALSE(traces[0].empty()) << toggles;
    ASSERT_EQ(traces[1].size(), traces[0].size()) << toggles;
    int inked = 0;
    for (size_t x = 0; x < traces[0].size(); ++x) {
      ASSERT_EQ(traces[1][x] < 0, traces[0][x] < 0) << "family toggles " << toggles << " x " << x;
      if (traces[0][x] < 0) continue;
      ++inked;
      // A 16-bit output cannot hold 0 V exactly (0 V lies between two codes), and the paper's
      // middle is a row boundary: the pen may land on the next row.
      EXPECT_NEAR(traces[1][x], traces[0][x], 1.0) << "family toggles " << toggles << " x " << x;
    }
    EXPECT_GT(inked, static_cast<int>(traces[0].size()) / 4) << toggles;  // Bruker: half the paper
  }
}

// The window: on the simulated Comedi device it opens and closes as on the old card; a card
// that cannot be opened ends the program before any window, naming the device.
TEST(ComediWindow, OpensOnTheSimulatedDeviceAndRefusesACardThatIsNotThere) {
  if (!std::filesystem::exists("/dev/comedi0")) {
    const HeadlessRun run =
        runTavi({"--board", "comedi", "--daq", std::string(TAVI_SOURCE_DIR) + "/daq/pci-1716.ini"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("tavi: cannot open /dev/comedi0 for [signal]: "), std::string::npos)
        << run.errors;
  }

  const SandboxDir sandbox("tavi-comedi-window");
  VirtualDisplay display(sandbox.dir);
  if (!display.reason.empty()) GTEST_SKIP() << display.reason;
  XClientPtr x = connectX(display.name);
  if (!x) GTEST_SKIP() << "cannot connect to Xvfb on " << display.name;
  Child tavi;
  const std::string err = (sandbox.dir / "tavi.txt").string();
  ASSERT_TRUE(spawn(tavi, {TAVI_BINARY, "--board", "comedi-sim"}, windowEnvironment(display.name),
                    sandbox.dir.string(), err));
  const XWindowId w = shownWindow(*x, tavi);
  ASSERT_NE(w, 0u) << "no window: " << readAll(err);
  sendCloseRequest(*x, w);
  ASSERT_TRUE(waitUntil([&] {
    return tavi.ended() || windowTitle(*x, w).starts_with("TAVI - close again");
  })) << "the first close was not taken in";
  sendCloseRequest(*x, w);
  ASSERT_TRUE(waitUntil([&] { return tavi.ended(); })) << "two closes did not end the program";
  EXPECT_TRUE(WIFEXITED(tavi.status) && WEXITSTATUS(tavi.status) == 0)
      << "wait status " << tavi.status << ": " << readAll(err);
}

}  // namespace
}  // namespace tavi
