// " PLOT this array" on the pen plotter: the probe, the reopen, the stream one line a write, the
// query's answer, failures and Ctrl-X, over the emulated plotter, a line that plays the plotter
// in the test, and a pseudo-terminal standing in for the serial cable.
#include "plotting/hpgl_plot.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/status/status.h"
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/serial/serial.h"
#include "rigs/e2e_support.h"
#include "rigs/test_platform.h"
#include "simulator/plotter_port.h"

namespace tavi {
namespace {

Workspace smallWorkspace() {
  Workspace ws;
  ws.MaxPoint = 8;
  ws.MaxArray = 1;
  initialiseWorkspace(ws, "Tester");
  for (int i = 0; i <= 8; ++i) ws.sample(1, i) = static_cast<int16_t>(100 * i - 400);
  ws.Session.CurrentArray = 1;
  return ws;
}

// A plotter line played by the test: it keeps what the port takes, answers the query or not, and
// can hold one write of the stream for a while (on the virtual clock, 10 ms between questions).
struct ScriptedLine : SerialPort {
  explicit ScriptedLine(VirtualClock& clock) : clock(clock) {}

  ErrorNumber open(std::string_view options) override {
    opens.emplace_back(options);
    is_open = true;
    return kNoError;
  }
  ErrorNumber write(std::string_view bytes) override {
    if (!is_open) return kIllegalFunctionCall;
    received += bytes;
    return kNoError;
  }
  ErrorNumber writeOrGiveUp(std::string_view bytes, WriteWait& wait) override {
    if (!is_open) return kIllegalFunctionCall;
    if (watched) seen.push_back(std::to_string(watched->plot.sent) + " " + watched->plot.state);
    if (++writes == held_write) {
      for (int stalled = 0; stalled < held_ms; stalled += 10) {
        clock.advance(10'000'000);
        const bool given = wait.giveUp(stalled);
        if (watched && stalled == held_ms - 10)
          seen.push_back(std::to_string(watched->plot.sent) + " " + watched->plot.state);
        if (given) return kDeviceTimeout;
      }
      if (held_ms >= 65535) return kDeviceTimeout;
    }
    received += bytes;
    return kNoError;
  }
  ErrorNumber readNumber(double& value, int) override {
    ++reads;
    if (!answers) return kDeviceTimeout;
    value = 0;
    return kNoError;
  }
  void close() override {
    if (is_open) opens.emplace_back("close");
    is_open = false;
  }
  bool isOpen() const override { return is_open; }

  VirtualClock& clock;
  StatusRecord* watched = nullptr;  // the panel's record, noted at every write
  std::vector<std::string> seen;
  bool answers = true;
  int held_write = 0;              // the stream write (from 1) that is held; 0 none
  int held_ms = 0;                 // how long; 65535 and more: until its time-out
  std::vector<std::string> opens;  // option strings and "close", in order
  std::string received;
  int writes = 0;
  int reads = 0;
  bool is_open = false;
};

struct PlotFixture {
  explicit PlotFixture(const std::string& script)
      : t(script), line(t.clock), ws(smallWorkspace()) {}
  Platform p() { return Platform{t.screen, *t.keys, t.clock, t.ports, *t.files, line}; }
  std::vector<std::vector<std::string>> dumps() const { return splitDumps(t.dumps.str()); }
  TestPlatform t;
  ScriptedLine line;
  Workspace ws;
};

// The stream without the lines from `from` to `to` (counted from 1).
std::string streamWithout(const HpglStream& s, size_t from, size_t to) {
  std::string bytes;
  for (size_t k = 0; k < s.writeCount(); ++k)
    if (k + 1 < from || k + 1 > to) bytes += s.write(k);
  return bytes;
}

TEST(PenPlot, ProbesThenReopensForTheLongPlot) {
  PlotFixture f("");
  Platform p = f.p();
  ASSERT_EQ(p.serial.open(kPlotterOptions), kNoError);  // left open by the plot before
  plotOnPenPlotter(f.ws, p);
  EXPECT_EQ(f.line.opens, (std::vector<std::string>{kPlotterOptions, "close", kPlotterProbeOptions,
                                                    "close", kPlotterOptions}));
  EXPECT_TRUE(f.line.is_open);  // until the next plot
  EXPECT_EQ(f.line.received, "\r\n" + hpglStream(f.ws, 1).bytes);
  EXPECT_EQ(f.line.reads, 1);
  EXPECT_EQ(f.ws.Session.LastError, 0);
}

// Failures after the probe are reported, and the plot goes on with the next write; Ctrl-X ends it
// only while a write waits for a plotter that has taken nothing for a second.
TEST(PenPlot, FailuresAfterTheProbeAndCtrlX) {
  struct Case {
    const char* name;
    const char* script;
    bool answers;
    int heldWrite, heldMs;
    size_t lostFrom, lostTo;  // stream lines that never reach the plotter
    const char* shown;        // in the last dump
  };
  const HpglStream stream = hpglStream(smallWorkspace(), 1);
  const size_t all = stream.writeCount();
  const Case cases[] = {
      {"no answer", "wait Device not ready\ndump\nkeys Enter\n", false, 0, 0, 0, 0,
       "Device not ready Hit ENTER to continue."},
      {"held to its time-out", "wait Device not ready\ndump\nkeys Enter\n", true, 7, 65535, 7, 7,
       "Device not ready Hit ENTER to continue."},
      {"held half a second", "", true, 7, 500, 0, 0, nullptr},
      {"stopped", "sleep 2\nkeys Ctrl-X\nwait ABORTING PLOT\ndump\nkeys Enter\n", true, 7, 65535, 7,
       all, "ABORTING PLOT - CTRL-X hit while waiting for the plotter"},
  };
  for (const Case& c : cases) {
    PlotFixture f(c.script);
    f.line.answers = c.answers;
    f.line.held_write = c.heldWrite;
    f.line.held_ms = c.heldMs;
    Platform p = f.p();
    plotOnPenPlotter(f.ws, p);
    EXPECT_TRUE(f.t.keys->finished()) << c.name;
    EXPECT_EQ(f.line.received, "\r\n" + streamWithout(stream, c.lostFrom, c.lostTo)) << c.name;
    const auto dumps = f.dumps();
    if (!c.shown) {
      EXPECT_TRUE(dumps.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(dumps.size(), 1u) << c.name;  // one report, one pause
    EXPECT_TRUE(screenShows(dumps[0], c.shown)) << c.name;
  }
}

TEST(PenPlot, NoPortMeansNothingIsSent) {
  TestPlatform t("wait Device not on line\ndump\nkeys Enter\n");  // its serial line is NoSerialPort
  Workspace ws = smallWorkspace();
  plotOnPenPlotter(ws, t.p());
  EXPECT_TRUE(t.keys->finished());
  EXPECT_EQ(ws.Session.LastError, 68);
  const auto rows = splitDumps(t.dumps.str()).at(0);
  EXPECT_EQ(rows[0], "Plotting array  1  on Hewlett-Packard Plotter.");
  EXPECT_EQ(rows[1], "Device not on line Hit ENTER to continue.");
  EXPECT_FALSE(t.serial->isOpen());
}

TEST(PenPlot, TheEmulatedPlotterReceivesTheWholeStream) {
  TestPlatform t("");
  EmulatedPlotterPort port;
  Platform p{t.screen, *t.keys, t.clock, t.ports, *t.files, port};
  Workspace ws = smallWorkspace();
  plotOnPenPlotter(ws, p);
  plotOnPenPlotter(ws, p);  // a second plot starts on the open line
  const std::string plot = hpglStream(ws, 1).bytes;
  EXPECT_EQ(port.plotter.stream, "\r\n" + plot + "\r\n" + plot);
  EXPECT_EQ(port.plotter.plot_starts.size(), 2u);
  EXPECT_TRUE(port.plotter.answers.empty());  // each query's answer was read
  EXPECT_EQ(ws.Session.LastError, 0);
}

// ---- Plotter type Other: into a file -------------------------------------------------------

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FilePlot, WritesTheStreamIntoTheWritePath) {
  struct Case {
    const char* fileName;  // nullptr: never assigned
    const char* written;
  };
  const Case cases[] = {
      {nullptr, "PLOT01.PLT"}, {"        ", "PLOT01.PLT"}, {"CUSO4", "CUSO4.PLT"}};
  const auto dir = std::filesystem::path(testing::TempDir()) / "file_plot_test";
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / c.written) << "an older plot";
    TestPlatform t("wait Plot written to\ndump\nkeys Enter\n");
    ASSERT_EQ(mapDrive(*t.files, 'B', dir), 0);
    Workspace ws = smallWorkspace();
    if (c.fileName) ws.ArrayHeaders[1].fileName = c.fileName;
    plotToFile(ws, t.p());
    EXPECT_TRUE(t.keys->finished());
    EXPECT_EQ(readFile(dir / c.written), hpglStream(ws, 1).bytes) << c.written;
    EXPECT_EQ(splitDumps(t.dumps.str()).at(0)[0], std::string("Plot written to B:\\") + c.written);
  }
  std::filesystem::remove_all(dir);
}

TEST(FilePlot, AWritePathThatFailsIsReported) {
  TestPlatform t("wait Drive Q: not ready.\nkeys Enter\n");
  Workspace ws = smallWorkspace();
  ws.Files.WritePath = "Q:\\";
  plotToFile(ws, t.p());
  EXPECT_TRUE(t.keys->finished());
  EXPECT_EQ(ws.Session.LastError, 71);
  EXPECT_FALSE(screenShows(t.screen, "Plot written to"));
}

// ---- On a serial line: a pseudo-terminal, with the test holding the plotter's end ----------

class PenPlotOnALine : public testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&plotter_side_, &terminal_side_, name, nullptr, nullptr), 0);
    fcntl(plotter_side_, F_SETFL, fcntl(plotter_side_, F_GETFL) | O_NONBLOCK);
    port_ = std::make_unique<TermiosSerialPort>(name);
  }
  void TearDown() override {
    port_.reset();
    ::close(plotter_side_);
    ::close(terminal_side_);
  }
  // Reads what arrives until `done` says the plot is over or the line is silent for 5 s; answers
  // the extended-error query once.
  std::string playPlotter(const std::string& last) {
    std::string bytes;
    bool answered = false;
    while (!(bytes.size() >= last.size() && bytes.ends_with(last))) {
      pollfd p{plotter_side_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(plotter_side_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
      if (!answered && bytes.find("\x1b.E") != std::string::npos) {
        answered = ::write(plotter_side_, "0\r", 2) == 2;
      }
    }
    return bytes;
  }
  int plotter_side_ = -1;
  int terminal_side_ = -1;
  std::unique_ptr<TermiosSerialPort> port_;
};

TEST_F(PenPlotOnALine, APlotterAnsweringTheQueryGetsTheWholeStream) {
  TestPlatform t("");
  Platform p{t.screen, *t.keys, t.clock, t.ports, *t.files, *port_};
  Workspace ws = smallWorkspace();
  std::string arrived;
  std::thread plotter([&] { arrived = playPlotter("SP0;\r\n"); });
  plotOnPenPlotter(ws, p);
  plotter.join();
  // A pty hands bytes on only when the other side reads them, so the reopen's flush may drop the
  // probe's empty line before the test's plotter has read it; a serial line has sent it by then.
  const std::string plot = hpglStream(ws, 1).bytes;
  EXPECT_TRUE(arrived == plot || arrived == "\r\n" + plot) << arrived;
  EXPECT_EQ(ws.Session.LastError, 0);
  EXPECT_TRUE(port_->isOpen());
}

// A plotter that is off line holds clear-to-send: the probe times out after its second, the
// error is shown, and nothing else goes out.
TEST_F(PenPlotOnALine, ASilentLineFailsTheProbe) {
  TestPlatform t("wait Device not ready\ndump\nkeys Enter\n");
  Platform p{t.screen, *t.keys, t.clock, t.ports, *t.files, *port_};
  Workspace ws = smallWorkspace();
  tcflow(terminal_side_, TCOOFF);
  plotOnPenPlotter(ws, p);
  tcflow(terminal_side_, TCOON);
  EXPECT_EQ(ws.Session.LastError, 24);
  EXPECT_TRUE(t.keys->finished());
  EXPECT_EQ(splitDumps(t.dumps.str()).at(0)[1], "Device not ready Hit ENTER to continue.");
  pollfd poll_plotter{plotter_side_, POLLIN, 0};
  EXPECT_EQ(poll(&poll_plotter, 1, 200), 0);  // not a byte, not even the probe's
}

// The panel follows the plot: the lines sent, and a plotter that stopped taking data.
TEST(PenPlot, ThePanelFollowsThePlot) {
  PlotFixture f("");
  StatusRecord status;
  Platform p = f.p();
  p.status = &status;
  f.line.watched = &status;
  f.line.held_write = 3;
  f.line.held_ms = 1500;
  ASSERT_EQ(p.serial.open(kPlotterOptions), kNoError);
  const HpglStream stream = hpglStream(f.ws, 1);
  ASSERT_TRUE(sendHpglStream(f.ws, p, stream));
  EXPECT_EQ(status.context, "Plotting on the H-P plotter");
  ASSERT_GE(f.line.seen.size(), 5u);
  EXPECT_EQ(f.line.seen[0], "0 taking data");
  EXPECT_EQ(f.line.seen[1], "1 taking data");
  EXPECT_EQ(f.line.seen[2], "2 taking data");
  EXPECT_EQ(f.line.seen[3], "2 stopped taking data: Ctrl-X gives the plot up");
  EXPECT_EQ(f.line.seen[4], "3 taking data");
  EXPECT_EQ(f.line.seen.size(), stream.writeCount() + 1);
  EXPECT_FALSE(status.plot.running);  // the plot is over
}

}  // namespace
}  // namespace tavi
