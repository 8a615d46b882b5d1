// The emulated plotter: the device's parse of the HP-GL stream and its answers, and the serial
// port in front of it as the system uses it.
#include "simulator/hpgl_plotter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/serial/serial.h"
#include "simulator/plotter_port.h"

namespace tavi {
namespace {

using namespace std::string_literals;

constexpr const char* kProbeOptions = "COM1:9600,N,8,1,RS,CS1000,DS,CD";

// ---- Through the port ----

// What a plotter has in its answer queue: every number it can still give, in order.
std::vector<double> readAll(SerialPort& port) {
  std::vector<double> values;
  double value = 0;
  while (port.readNumber(value, 0) == kNoError) values.push_back(value);
  return values;
}

TEST(EmulatedPlotterPort, CapturesEveryByteAcrossOpens) {
  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / "serial_capture_test.plt";
  std::filesystem::remove(path);
  const std::string first = "\x1b.@:\x1b.H:\x1b.E\r\nIN;\r\n"s;
  const std::string second = "LBA\0\xff\x80\x03\r\n"s;
  {
    EmulatedPlotterPort port(path.string());
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing is created before the first open
    ASSERT_EQ(port.open(kProbeOptions), kNoError);
    ASSERT_EQ(port.write(first), kNoError);
    port.close();
    ASSERT_EQ(port.open("COM1:9600,N,8,1,RS,CS65535,DS,CD"), kNoError);
    ASSERT_EQ(port.write(second), kNoError);
    EXPECT_EQ(port.plotter.stream, first + second);
    std::ifstream file(path, std::ios::binary);  // written through, before the port goes away
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), first + second);
  }
  std::filesystem::remove(path);
}

TEST(EmulatedPlotterPort, AnswersTheStartOfAPlot) {
  EmulatedPlotterPort port;
  ASSERT_EQ(port.open(kProbeOptions), kNoError);
  ASSERT_EQ(port.write("\r\n"), kNoError);
  port.close();
  ASSERT_EQ(port.open("COM1:9600,N,8,1,RS,CS65535,DS,CD"), kNoError);
  ASSERT_EQ(port.write("\x1b.@:\x1b.H:\x1b.E\r\n"), kNoError);
  double value = -1;
  ASSERT_EQ(port.readNumber(value, kAnswerTimeoutMs), kNoError);
  EXPECT_EQ(value, 0);                                                  // no I/O error
  EXPECT_EQ(port.readNumber(value, kAnswerTimeoutMs), kDeviceTimeout);  // one answer only
}

TEST(EmulatedPlotterPort, AnswersItsQueries) {
  struct Case {
    const char* stream;
    std::vector<double> answers;
  };
  const Case cases[] = {
      {"\x1b.B\x1b.L\x1b.O", {1024, 1024, 8}},
      {"OF;", {40, 40}},
      {"OI;OE;", {7475, 0}},
      // Status: ready (16), initialized (8) until OS is read, pen down (1).
      {"OS;OS;PD;OS;PU;IN;OS;", {24, 16, 17, 24}},
      {"PA 10,10 PD YT;OS;pu;os;", {25, 16}},  // mnemonics in any case, amid parameters
      // An unknown ESC. instruction is error 11, and reading the error clears it.
      {"\x1b.Q\x1b.E\x1b.E", {11, 0}},
      // Label texts hold no instructions; ESC. instructions act even inside them.
      {"LBOS OE OI\x1b.O\x03OE;", {8, 0}},
      {"DT#;LBOS\x03OS#OS;", {24}},  // DT sets the label terminator
      {"DT;LBOS\x03OS;", {24}},      // DT; is ETX again
      // Parameters of ESC.@ and ESC.M end at ":" or at the first byte that is no parameter.
      {"\x1b.@1024;0:OS;\x1b.M10;;13:\x1b.@OE;", {24, 0}},
      // ESC.K drops the instruction being read.
      {"O\x1b.KS;OS;", {24}},
  };
  for (const Case& c : cases) {
    EmulatedPlotterPort port;
    ASSERT_EQ(port.open(kProbeOptions), kNoError);
    ASSERT_EQ(port.write(c.stream), kNoError);
    EXPECT_EQ(readAll(port), c.answers) << c.stream;
  }
}

TEST(EmulatedPlotterPort, InstructionsMaySpanWrites) {
  EmulatedPlotterPort port;
  ASSERT_EQ(port.open(kProbeOptions), kNoError);
  for (const char* piece : {"\x1b", ".", "B", "O", "S;LB", "OS", "\x03"})
    ASSERT_EQ(port.write(piece), kNoError);
  EXPECT_EQ(readAll(port), (std::vector<double>{1024, 24}));
}

TEST(EmulatedPlotterPort, OpenClearsUnreadAnswers) {
  EmulatedPlotterPort port;
  ASSERT_EQ(port.open(kProbeOptions), kNoError);
  ASSERT_EQ(port.write("\x1b.B\x1b.E"), kNoError);
  ASSERT_EQ(port.open(kProbeOptions), kNoError);  // reopening an open port
  EXPECT_TRUE(readAll(port).empty());
}

TEST(EmulatedPlotterPort, RefusesWhatAPortRefuses) {
  EmulatedPlotterPort port;
  double value = 0;
  EXPECT_EQ(port.write("IN;"), kIllegalFunctionCall);  // not open
  EXPECT_EQ(port.readNumber(value, 0), kIllegalFunctionCall);
  EXPECT_EQ(port.open("COM1:9600,X"), kIllegalFunctionCall);
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(port.open("COM2:9600,N,8,1"), kDeviceUnavailable);
  EXPECT_FALSE(port.isOpen());
  EXPECT_TRUE(port.plotter.stream.empty());

  EmulatedPlotterPort nowhere("/nonexistent-directory/plot.hpgl");
  EXPECT_EQ(nowhere.open(kProbeOptions), kDeviceUnavailable);
  EXPECT_FALSE(nowhere.isOpen());

  EmulatedPlotterPort full("/dev/full");  // a capture file that takes no bytes
  ASSERT_EQ(full.open(kProbeOptions), kNoError);
  EXPECT_EQ(full.write("OS;"), kDeviceIoError);
  EXPECT_EQ(readAll(full), std::vector<double>{24});  // the plotter had the bytes all the same
}

TEST(PlotterPortFactory, ChoosesTheBackendFromThePlotterOption) {
  auto memory = makePlotterPort("");
  auto* plotter = dynamic_cast<EmulatedPlotterPort*>(memory.get());
  ASSERT_NE(plotter, nullptr);
  EXPECT_EQ(plotter->plotter.capture_path, "");

  auto file = makePlotterPort("out/plot.hpgl");
  plotter = dynamic_cast<EmulatedPlotterPort*>(file.get());
  ASSERT_NE(plotter, nullptr);
  EXPECT_EQ(plotter->plotter.capture_path, "out/plot.hpgl");

  auto device = makePlotterPort("/dev/ttyS0");
  auto* line = dynamic_cast<TermiosSerialPort*>(device.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->devicePath(), "/dev/ttyS0");
}

// ---- The device ----

TEST(HpglPlotter, EachInStartsAPlot) {
  struct Case {
    std::vector<std::string> writes;
    std::vector<std::string> plots;
  };
  const Case cases[] = {
      {{"PU;PD;"}, {}},
      // The probe and the interface set-up come before the first plot.
      {{"\r\n", "\x1b.@:\x1b.H:\x1b.E\r\n", "IN;\r\nPA1,1;\r\n"}, {"IN;\r\nPA1,1;\r\n"}},
      {{"IN;SP1;SP0;\r\n", "\x1b.E\r\nIN;SP0;"}, {"IN;SP1;SP0;\r\n\x1b.E\r\n", "IN;SP0;"}},
      {{"PU;i", "n;PA"}, {"in;PA"}},               // across writes, in any case
      {{"PU;I\x1b.BN;"}, {"I\x1b.BN;"}},           // an ESC. instruction inside the mnemonic
      {{"IN;LBIN\x03PA"}, {"IN;LBIN\x03PA"}},      // no IN in a label
      {{"IN;PU;I\x1b.KN;"}, {"IN;PU;I\x1b.KN;"}},  // ESC.K drops the I: no second IN
  };
  for (const Case& c : cases) {
    HpglPlotter p;
    for (const std::string& w : c.writes) ASSERT_EQ(plotterReceive(p, w), kNoError);
    const std::vector<std::string_view> plots = plotterPlots(p);
    EXPECT_EQ(std::vector<std::string>(plots.begin(), plots.end()), c.plots) << c.writes.back();
  }
}

TEST(HpglPlotter, APlotEndsWhenItsPenIsPutAwayTheNextBeginsOrTheLineCloses) {
  // Each write, or "close", or "end" (the end of the run); what ends, as "index:bytes".
  struct Case {
    std::vector<std::string> steps;
    std::vector<std::string> ended;
  };
  const Case cases[] = {
      {{"IN;SP1;PD1,1;SP0;\r\n"}, {"0:IN;SP1;PD1,1;SP0;"}},
      {{"IN;SP1;SP;"}, {"0:IN;SP1;SP;"}},
      {{"IN;SP 1 ;SP 0 ;PU;"}, {"0:IN;SP 1 ;SP 0 ;"}},
      {{"IN;SP0PU;"}, {"0:IN;SP0"}},                   // the pen number ends at the next mnemonic
      {{"IN;SP1", "0;SP", "0;"}, {"0:IN;SP10;SP0;"}},  // pen 10 is a pen, across writes
      {{"IN;SP2;PD;", "close"}, {"0:IN;SP2;PD;"}},
      {{"IN;SP2;PD;", "end"}, {"0:IN;SP2;PD;"}},
      // The next plot's IN ends the one before, up to itself.
      {{"IN;SP2;PD;\r\n\x1b.E", "IN;PA1,1;", "end"}, {"0:IN;SP2;PD;\r\n\x1b.E", "1:IN;PA1,1;"}},
      // Nothing new since the end: no second end (the probe, the set-up, queries of the interface).
      {{"IN;SP1;SP0;", "close", "\r\n", "close", "\x1b.@:\x1b.H:\x1b.E\r\n", "IN;", "end"},
       {"0:IN;SP1;SP0;", "1:IN;"}},
      // A plot that goes on after its pen was put away ends again with all its bytes.
      {{"IN;SP1;SP0;", "SP2;PD;", "end"}, {"0:IN;SP1;SP0;", "0:IN;SP1;SP0;SP2;PD;"}},
      {{"PA1,1;SP0;", "close", "end"}, {}},  // before the first IN there is no plot
  };
  for (const Case& c : cases) {
    EmulatedPlotterPort port;
    std::vector<std::string> ended;
    port.plotter.plot_ended = [&](size_t index, std::string_view plot) {
      ended.push_back(std::to_string(index) + ":" + std::string(plot));
    };
    ASSERT_EQ(port.open(kProbeOptions), kNoError);
    for (const std::string& step : c.steps) {
      if (step == "close") {
        port.close();
        ASSERT_EQ(port.open(kProbeOptions), kNoError);
      } else if (step == "end") {
        plotterEndPlot(port.plotter);
      } else {
        ASSERT_EQ(port.write(step), kNoError);
      }
    }
    EXPECT_EQ(ended, c.ended) << c.steps.front();
  }
}

}  // namespace
}  // namespace tavi
