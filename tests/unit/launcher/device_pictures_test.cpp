// Pictures of what the simulated devices drew: the emulated plotter's pages (--plot-picture) as
// plots end, the chart recorder's paper (--recorder) after a drawing and at the end of a run.
#include "launcher/device_pictures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "launcher/options.h"
#include "platform/ports/ports.h"
#include "platform/serial/serial.h"
#include "plotting/hpgl_render.h"
#include "rigs/board_rig.h"
#include "rigs/e2e_support.h"
#include "rigs/plot_stream_sample.h"
#include "rigs/small_disk.h"
#include "simulator/plotter_port.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    char name[] = "/tmp/tavi-pictures-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

struct Png {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
  size_t count(uint8_t r, uint8_t g, uint8_t b) const {
    return countWhere([&](int pr, int pg, int pb) { return pr == r && pg == g && pb == b; });
  }
  template <class Accept>
  size_t countWhere(Accept accept) const {
    size_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += accept(rgb[i], rgb[i + 1], rgb[i + 2]);
    return n;
  }
};

bool readPng(const fs::path& path, Png& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

LauncherOptions optionsOf(std::vector<std::string> args) {
  args.insert(args.begin(), {"--headless", "--keys", "-"});
  LauncherOptions o;
  std::string error;
  EXPECT_TRUE(parseLauncherOptions(args, o, error)) << error;
  return o;
}

// One plot as the system sends it: the channel closed, the probe, the reopen, the stream.
void sendPlot(EmulatedPlotterPort& port, const std::string& stream) {
  port.close();
  ASSERT_EQ(port.open("COM1:9600,N,8,1,RS,CS1000,DS,CD"), kNoError);
  ASSERT_EQ(port.write("\r\n"), kNoError);
  port.close();
  ASSERT_EQ(port.open("COM1:9600,N,8,1,RS,CS65535,DS,CD"), kNoError);
  ASSERT_EQ(port.write(stream), kNoError);
}

TEST(DevicePictures, PagesOfSeveralPlotsAreNumbered) {
  struct Case {
    const char* path;
    size_t index, count;
    const char* file;
  };
  const Case cases[] = {
      {"out/plot.svg", 0, 1, "out/plot.svg"},   {"out/plot.svg", 0, 2, "out/plot-1.svg"},
      {"out/plot.svg", 2, 3, "out/plot-3.svg"}, {"a.b/plot", 1, 2, "a.b/plot-2"},
      {"plot.v1.pdf", 0, 2, "plot.v1-1.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pagePicturePath(c.path, c.index, c.count), c.file) << c.path << " " << c.index;
}

TEST(DevicePictures, EachPlotBecomesAPageWhenItEnds) {
  TempDir dir;
  const LauncherOptions o = optionsOf({"--plot-picture", (dir.path / "plot.png").string()});
  EmulatedPlotterPort port;
  EmptyBus card;
  std::string error;
  ASSERT_TRUE(attachDevicePictures(o, port, card, error)) << error;

  sendPlot(port, sample::partStream(64));  // ends with SP0: the page is written at once
  Png first;
  ASSERT_TRUE(readPng(dir.path / "plot.png", first));
  EXPECT_EQ(first.width, 1100u);
  EXPECT_EQ(first.height, 850u);
  const std::string first_bytes = bytesOf(dir.path / "plot.png");

  // A second plot: the first page takes its number, the second its own.
  sendPlot(port, "\x1b.@:\x1b.H:\x1b.E\r\nIN;\r\nSP 4 ;PA 100 100;PD;PA 9000 7000;");
  EXPECT_TRUE(fs::exists(dir.path / "plot.png"));  // not ended yet: its pen is still out
  finishDevicePictures(o, port, card);
  EXPECT_FALSE(fs::exists(dir.path / "plot.png"));
  EXPECT_EQ(bytesOf(dir.path / "plot-1.png"), first_bytes);
  Png second;
  ASSERT_TRUE(readPng(dir.path / "plot-2.png", second));
  // Pen 4's blue diagonal, and nothing of the first plot's red trace.
  EXPECT_GT(second.countWhere([](int r, int g, int b) { return b > r + 60 && b > g + 60; }), 500u);
  EXPECT_EQ(second.countWhere([](int r, int g, int b) { return r > g + 60 && r > b + 60; }), 0u);
  EXPECT_GT(first.countWhere([](int r, int g, int b) { return r > g + 60 && r > b + 60; }), 500u);
  EXPECT_FALSE(fs::exists(dir.path / "plot-3.png"));
}

TEST(DevicePictures, TheRecorderPaperAfterADrawingAndAtTheEnd) {
  TempDir dir;
  const fs::path paper = dir.path / "paper.png";
  const LauncherOptions o = optionsOf({"--recorder", paper.string()});
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00"};
  EmulatedPlotterPort port;
  std::string error;
  ASSERT_TRUE(attachDevicePictures(o, port, r.bus, error)) << error;
  for (int i = 0; i <= 200; ++i) {  // a sine across the paper, as a recorder plot draws it
    setAnalogOutput(r.p, r.b, 1, 0, 5.0f * std::sin(i / 20.0f));
    setAnalogOutput(r.p, r.b, 1, 1, i / 20.0f);
  }
  EXPECT_FALSE(fs::exists(paper));  // moving the pen writes nothing
  recorderDrawingFinished(r.p);
  Png drawn;
  ASSERT_TRUE(readPng(paper, drawn));
  EXPECT_EQ(drawn.width, 1000u);
  EXPECT_EQ(drawn.height, 700u);
  const size_t ink = drawn.count(0, 0, 140);
  EXPECT_GT(ink, 300u);

  setAnalogOutput(r.p, r.b, 1, 1, -10.0f);  // the pen goes on after the plot
  finishDevicePictures(o, port, r.bus);
  Png last;
  ASSERT_TRUE(readPng(paper, last));
  EXPECT_GT(last.count(0, 0, 140), ink);
}

TEST(DevicePictures, OptionsNeedTheSimulatedDevices) {
  EmptyBus card;
  NoSerialPort serial;
  EmulatedPlotterPort plotter;
  std::string error;
  EXPECT_FALSE(attachDevicePictures(optionsOf({"--plot-picture", "p.svg"}), serial, card, error));
  EXPECT_NE(error.find("--plot-picture"), std::string::npos);
  EXPECT_FALSE(attachDevicePictures(optionsOf({"--recorder", "r.png"}), plotter, card, error));
  EXPECT_NE(error.find("--recorder"), std::string::npos);
  EXPECT_TRUE(attachDevicePictures(optionsOf({}), serial, card, error));
}

// ---- The launcher -------------------------------------------------------------------------------

TEST(DevicePicturesE2e, TheRecorderPaperIsWrittenWhenTheRunEnds) {
  TempDir dir;
  const fs::path paper = dir.path / "paper.png", plot = dir.path / "plot.svg";
  const HeadlessRun ended =
      runHeadless(startupToMainMenu() + "keys Left Left Enter\n" + confirmExitAndEnd(),
                  {"--recorder", paper.string(), "--plot-picture", plot.string()});
  EXPECT_EQ(ended.status, 0) << ended.errors;
  Png picture;
  ASSERT_TRUE(readPng(paper, picture));
  EXPECT_EQ(picture.width, 1000u);
  EXPECT_FALSE(fs::exists(plot));  // nothing was plotted
  fs::remove(paper);

  // A script that runs out ends the run too.
  const HeadlessRun ran_out = runHeadless(startupToMainMenu(), {"--recorder", paper.string()});
  EXPECT_EQ(ran_out.status, 3) << ran_out.errors;
  EXPECT_TRUE(readPng(paper, picture));
}

TEST(DevicePicturesE2e, AFullDiskLeavesTheOldPictureWhole) {
  TempDirectory scripts;
  const fs::path plot_keys = scripts.path / "plot.keys", idle_keys = scripts.path / "idle.keys";
  // A plot on the emulated plotter; the run ends when the script runs out.
  std::ofstream(plot_keys) << startupToMainMenu() +
                                  "keys Right Enter\nwait PLOTTER MENU\nkeys Enter\n"
                                  "wait PLOT MENU\nkeys Enter\nwait PLOT MENU\n";
  std::ofstream(idle_keys) << startupToMainMenu();  // the paper is written at the end
  const std::string old_picture = "old picture";

  struct Case {
    const char* option;
    const char* file;
    const fs::path& keys;
    const char* size;  // the old picture takes one of its 4 KiB pages
    const char* message;  // kept: what standard error says
    const char* magic;    // replaced: how the new picture begins
  };
  const Case cases[] = {
      {"--plot-picture", "page.svg", plot_keys, "8k", "cannot write plot picture", nullptr},
      {"--plot-picture", "page.png", plot_keys, "8k", "cannot write plot picture", nullptr},
      {"--recorder", "paper.png", idle_keys, "8k", "cannot write recorder picture", nullptr},
      {"--plot-picture", "page.svg", plot_keys, "1m", nullptr, "<?xml"},
      {"--recorder", "paper.png", idle_keys, "1m", nullptr, "\x89PNG"},
  };
  for (const Case& c : cases) {
    const std::string file = "{disk}/" + std::string(c.file);
    const SmallDiskRun r = runOnSmallDisk(
        c.size, {{c.file, old_picture}},
        {TAVI_BINARY, "--headless", "--keys", c.keys.string(), "--screen", "/dev/null", "--clock",
         "06-15-2026 10:00:00", c.option, file});
    if (!r.mounted) GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_EQ(r.status, 3) << c.option << " " << c.size << ": " << r.errors;
    ASSERT_EQ(r.files.size(), 1u) << c.file << " " << c.size << ": a temporary file was left";
    ASSERT_TRUE(r.files.count(c.file)) << c.file;
    if (c.magic) {
      EXPECT_EQ(r.errors.find("cannot write"), std::string::npos) << r.errors;
      EXPECT_EQ(r.files.at(c.file).rfind(c.magic, 0), 0u) << c.file;
    } else {
      EXPECT_NE(r.errors.find("tavi: " + std::string(c.message) + " " + file +
                              ": No space left on device\n"),
                std::string::npos)
          << r.errors;
      // Compared whole, not printed: a cut-off picture would fill the log.
      EXPECT_TRUE(r.files.at(c.file) == old_picture)
          << c.file << ": the old picture became " << r.files.at(c.file).size() << " bytes";
    }
  }
}

TEST(DevicePicturesE2e, PictureFilesOfTheRightKind) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {{"--plot-picture", "plot.gif"}, "--plot-picture wants a .svg, .png or .pdf file"},
      {{"--plot-picture"}, "--plot-picture needs a value"},
      {{"--recorder", "paper.svg"}, "--recorder wants a .png file"},
  };
  for (const Case& c : cases) {
    const HeadlessRun run = runHeadless("", c.options);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
}

}  // namespace
}  // namespace tavi
