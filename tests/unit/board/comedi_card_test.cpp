// The board's operations on a Comedi card: the old card's 12-bit scale from a card's own range,
// the wiring file and its checks against the device, and the fast scan's timing on the card's
// clock and on the host's, with a program that is held up now and then.
#include "board/comedi_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/daq_wiring.h"
#include "rigs/test_platform.h"
#include "simulator/simulated_daq.h"

namespace tavi {
namespace {

TEST(ComediScale, RawSamplesOnTheOldCardsScale) {
  const DaqRange bipolar{-10, 10, 0};  // a 16-bit card's +-10 V
  const DaqRange unipolar{0, 10, 0};   // a 12-bit card's 0..10 V
  struct Case {
    uint32_t raw, maxdata;
    DaqRange range;
    uint16_t code;
  };
  const Case cases[] = {
      {0, 65535, bipolar, 0},         // -10 V
      {65535, 65535, bipolar, 4095},  // +10 V is 4096, clamped as on the old card
      {32768, 65535, bipolar, 2048},  // +0.15 mV
      {32767, 65535, bipolar, 2048},  // -0.15 mV
      {49152, 65535, bipolar, 3072},  // +5.0002 V
      {16, 65535, bipolar, 1},        // -9.9951 V: 0.9995 codes
      {0, 4095, unipolar, 2048},      // 0 V: the old card's zero
      {4095, 4095, unipolar, 4095},   // +10 V
      {2048, 4095, unipolar, 3072},   // +5.0012 V
      {1, 4095, unipolar, 2049},      // +2.44 mV: 0.5001 codes
      {410, 4095, unipolar, 2253},    // +1.0012 V: 205.05 codes
  };
  for (const Case& c : cases)
    EXPECT_EQ(oldCardCode(daqVolts(c.raw, c.maxdata, c.range)), c.code)
        << c.raw << " of " << c.maxdata << " on " << c.range.min << ".." << c.range.max;
}

TEST(ComediScale, OutputsTakeTheNearestRawCodeWithinTheRange) {
  const DaqRange bipolar{-10, 10, 0};
  EXPECT_EQ(daqRaw(0.0, 65535, bipolar), 32768u);  // 32767.5, halves to even
  EXPECT_EQ(daqRaw(-10.0, 65535, bipolar), 0u);
  EXPECT_EQ(daqRaw(10.0, 65535, bipolar), 65535u);
  EXPECT_EQ(daqRaw(12.0, 65535, bipolar), 65535u);
  EXPECT_EQ(daqRaw(-12.0, 4095, {0, 10, 0}), 0u);
  EXPECT_EQ(daqRaw(5.0, 4095, {0, 10, 0}), 2048u);  // 2047.5
}

TEST(DaqWiring, TheExampleFileWiresEverySignal) {
  DaqWiring wiring;
  std::string error;
  ASSERT_TRUE(parseDaqWiring(simulatedDaqWiringText(), wiring, error)) << error;
  for (const WiredChannel& w : wiring.signals) {
    EXPECT_TRUE(w.wired);
    EXPECT_EQ(w.device, "/dev/comedi0");
  }
  EXPECT_EQ(wiring[DaqSignal::kSweep].channel.subdevice, 1);
  EXPECT_EQ(wiring[DaqSignal::kSweep].channel.channel, 1);
  EXPECT_EQ(wiring[DaqSignal::kSweep].channel.range, 3);
  EXPECT_EQ(wiring[DaqSignal::kGMarker].channel.channel, 5);
}

TEST(DaqWiring, BadFilesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* message;  // a part of the message
  };
  const Case cases[] = {
      {"device = /dev/comedi0\n[signal]\nsubdevice = 0\nchannel = x\n",
       "line 4: [signal] channel wants a whole number, not x"},
      {"device = /dev/comedi0\n[signal]\nsubdevice = -1\nchannel = 0\n",
       "line 3: [signal] subdevice wants a whole number"},
      {"[pens]\nsubdevice = 1\n", "line 2: unknown signal [pens]"},
      {"[pen]\nsubdevice = 1\nchanel = 0\n", "line 3: unknown key chanel in [pen]"},
      {"speed = 3\n", "line 1: unknown key speed before the first signal"},
      {"[signal]\naref = floating\n", "aref wants ground, common or differential, not floating"},
      {"device = /dev/comedi0\n[busy]\nsubdevice = 2\n", "[busy] needs a subdevice and a channel"},
      {"[busy]\nsubdevice = 2\nchannel = 0\n", "[busy] names no device"},
      {"[busy\nsubdevice = 2\n", "line 1: a section without its \"]\""},
      {"device = /dev/comedi0\n[signal]\nsubdevice 0\n", "line 3: not a key = value"},
      // Given twice: both lines are named, whatever lies between them.
      {"[pen]\nsubdevice = 1\n\n[busy]\n[pen] ; again\nchannel = 0\n",
       "line 5: [pen] again: it begins on line 1"},
      {"[pen]\nsubdevice = 1\nchannel = 0\nsubdevice=1\n",
       "line 4: subdevice in [pen] again: it is given on line 2"},
      {"device = /dev/comedi0\n# a comment\ndevice : /dev/comedi1\n",
       "line 3: device before the first signal again: it is given on line 1"},
      {"[signal]\npoint_clock_start = external 0\n",
       "line 2: [signal] point_clock_start wants scan_begin N or convert N"},
      {"[signal]\npoint_clock_start = convert\n", "wants scan_begin N or convert N"},
      {"[busy]\npoint_clock_start = convert 0\n", "point_clock_start belongs in [signal]"},
  };
  for (const Case& c : cases) {
    DaqWiring wiring;
    std::string error;
    EXPECT_FALSE(parseDaqWiring(c.text, wiring, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

// Lines of any length: long comments, a long device path, a byte-order mark, blanks and tabs
// before keys, comments after values.
TEST(DaqWiring, LinesOfAnyLengthAreRead) {
  const std::string device = "/dev/" + std::string(1000, 'c');
  const std::string text = "\xEF\xBB\xBF# " + std::string(5000, '#') + "\n; " +
                           std::string(300, 'x') + "\ndevice = " + device + "   ; " +
                           std::string(400, 'y') + "\n\t[signal]" + std::string(250, ' ') +
                           "; the input\n  subdevice = 0\nchannel:3\r\nrange = 2\r\n";
  DaqWiring wiring;
  std::string error;
  ASSERT_TRUE(parseDaqWiring(text, wiring, error)) << error;
  const WiredChannel& w = wiring[DaqSignal::kSignal];
  EXPECT_TRUE(w.wired);
  EXPECT_EQ(w.device, device);
  EXPECT_EQ(w.channel.subdevice, 0);
  EXPECT_EQ(w.channel.channel, 3);
  EXPECT_EQ(w.channel.range, 2);
  EXPECT_FALSE(wiring[DaqSignal::kPen].wired);
}

TEST(DaqWiring, ASignalLeftOutIsNotWiredAndAnotherDeviceIsNamed) {
  DaqWiring wiring;
  std::string error;
  ASSERT_TRUE(
      parseDaqWiring("device = /dev/comedi0\n[signal]\nsubdevice = 0\nchannel = 2\n"
                     "range = 1\naref = differential\n"
                     "[busy]\ndevice = /dev/comedi1\nsubdevice = 2\nchannel = 7\n",
                     wiring, error))
      << error;
  EXPECT_TRUE(wiring[DaqSignal::kSignal].wired);
  EXPECT_EQ(wiring[DaqSignal::kSignal].channel.aref, 2);
  EXPECT_EQ(wiring[DaqSignal::kSignal].channel.range, 1);
  EXPECT_EQ(wiring[DaqSignal::kBusy].device, "/dev/comedi1");
  EXPECT_FALSE(wiring[DaqSignal::kPen].wired);
}

// The example wiring with one line of one section changed.
std::string exampleWith(const std::string& section, const std::string& key,
                        const std::string& value) {
  std::string text = simulatedDaqWiringText();
  const size_t at = text.find(key + " = ", text.find("[" + section + "]"));
  const size_t end = text.find('\n', at);
  return text.replace(at, end - at, key + " = " + value);
}

TEST(ComediCard, EachSignalIsCheckedAgainstItsSubdevice) {
  struct Case {
    std::string wiring;
    const char* message;
  };
  const Case cases[] = {
      {exampleWith("signal", "subdevice", "2"),
       "[signal] wants an analogue input, and subdevice 2 of /dev/comedi0 is none"},
      {exampleWith("trigger", "subdevice", "2"), "[trigger] wants a digital output"},
      {exampleWith("sweep", "channel", "2"), "[sweep]: subdevice 1 has 2 channels, no channel 2"},
      {exampleWith("signal", "range", "9"), "[signal]: subdevice 0 has no range 9"},
      {exampleWith("busy", "subdevice", "7"), "[busy]: /dev/comedi0 has no subdevice 7"},
  };
  VirtualClock clock(testTime());
  SimulatedDaq daq(clock);
  for (const Case& c : cases) {
    DaqWiring wiring;
    std::string error;
    ASSERT_TRUE(parseDaqWiring(c.wiring, wiring, error)) << error;
    ComediCard card;
    EXPECT_FALSE(connectComediCard(
        card, wiring,
        [&](const std::string&, std::string&) { return static_cast<DaqDevice*>(&daq); }, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A device that cannot be opened is named with the reason.
  DaqWiring wiring;
  std::string error;
  ASSERT_TRUE(parseDaqWiring(simulatedDaqWiringText(), wiring, error));
  ComediCard card;
  EXPECT_FALSE(connectComediCard(
      card, wiring,
      [](const std::string&, std::string& reason) {
        reason = "No such file or directory";
        return static_cast<DaqDevice*>(nullptr);
      },
      error));
  EXPECT_EQ(error, "cannot open /dev/comedi0 for [signal]: No such file or directory");
}

// The simulated device under a program that is held up for `hold_ns` before every
// `every`-th call it makes, as one on a busy computer is.
struct HeldUpDaq : SimulatedDaq {
  HeldUpDaq(VirtualClock& c, int64_t hold, int n)
      : SimulatedDaq(c), virtual_clock(c), hold_ns(hold), every(n) {}
  bool dataRead(const DaqChannel& c, uint32_t& raw) override {
    held();
    return SimulatedDaq::dataRead(c, raw);
  }
  bool dataWrite(const DaqChannel& c, uint32_t raw) override {
    held();
    return SimulatedDaq::dataWrite(c, raw);
  }
  bool readTimedInput(uint32_t* raw, int n) override {
    held();
    return SimulatedDaq::readTimedInput(raw, n);
  }
  void held() {
    if (++calls % every == 0) virtual_clock.advance(hold_ns);
  }
  VirtualClock& virtual_clock;
  int64_t hold_ns;
  int every;
  int64_t calls = 0;
};

// The card on the device by the example wiring.
bool connectByExample(ComediCard& card, DaqDevice& device) {
  DaqWiring wiring;
  std::string error;
  const bool connected =
      parseDaqWiring(simulatedDaqWiringText(), wiring, error) &&
      connectComediCard(
          card, wiring, [&](const std::string&, std::string&) { return &device; }, error);
  EXPECT_EQ(error, "");
  return connected;
}

TEST(ComediCard, TheHardwareTimedFastScanKeepsNoLatePoint) {
  // 1000 points of 100 us; the program is held up 350 us before every 97th call.
  struct Case {
    const char* name;
    bool commands;  // the card takes timed commands
    bool late;      // the scan has late points
  };
  const Case cases[] = {{"card's clock", true, false}, {"host's clock", false, true}};
  for (const Case& c : cases) {
    TestPlatform t("");
    HeldUpDaq daq(t.clock, 350'000, 97);
    daq.commands = c.commands;
    ComediCard card;
    ASSERT_TRUE(connectByExample(card, daq));
    EXPECT_EQ(card.hardwareTimed, c.commands);
    BoardState b;
    b.comedi = &card;
    b.realTimeScans = false;
    resetConverter(t.p(), b);
    programPointClock(t.p(), b, 50, 2);
    ASSERT_EQ(acquireFastScan(t.p(), b, FastScanStart::kAtOnce, 1000), 0) << c.name;
    EXPECT_EQ(b.lastScanLateGaps > 0, c.late) << c.name << ": " << b.lastScanLateGaps;
    EXPECT_EQ(b.lastScanAdded, !c.late) << c.name;
    if (!c.late) {
      for (int k = 1; k < 1000; ++k)
        ASSERT_EQ(b.edgeTimesNs[k] - b.edgeTimesNs[k - 1], 100'000) << c.name << " point " << k;
    }
    EXPECT_EQ(b.sweepCode, 4000) << c.name;  // where the old card's ramp ends
    // Every point was measured: the sample's lines swing the totals both ways of zero.
    const auto [low, high] = std::minmax_element(b.rawSamples.begin(), b.rawSamples.begin() + 1000);
    EXPECT_LT(*low, 0x800 - 200) << c.name;
    EXPECT_GT(*high, 0x800 + 200) << c.name;
  }
}

TEST(ComediCard, SlowPointsOnEitherClockShowAHoldUpAsTheOldCardDoes) {
  // 200 Varian external points of 1 ms; the program is held up before every 10th call it makes.
  struct Case {
    const char* name;
    bool commands;
    int64_t hold_ns;
    bool late;
  };
  const Case cases[] = {
      {"card's clock, held less than a quarter point", true, 200'000, false},
      {"card's clock, held past a point", true, 3'000'000, true},
      {"host's clock, held past a point", false, 3'000'000, true},
  };
  for (const Case& c : cases) {
    TestPlatform t("");
    HeldUpDaq daq(t.clock, c.hold_ns, 10);
    daq.commands = c.commands;
    ComediCard card;
    ASSERT_TRUE(connectByExample(card, daq));
    BoardState b;
    b.comedi = &card;
    resetConverter(t.p(), b);
    programPointClock(t.p(), b, 500, 2);
    int late = 0, on_time = 0;
    int64_t last_edge = 0;
    for (int i = 0; i < 200; ++i) {
      int16_t average = 0, g = 0, f = 0;
      int point_error = 0;
      ASSERT_EQ(averagedConversion(t.p(), b, 0, i * 4, average, g, f, point_error), 0) << c.name;
      ASSERT_EQ(point_error, 0) << c.name;
      if (i > 0 && 2 * (b.lastEdgeNs - last_edge) > 3 * 1'000'000) ++late;
      if (i > 0 && b.lastEdgeNs - last_edge == 1'000'000) ++on_time;
      last_edge = b.lastEdgeNs;
    }
    EXPECT_EQ(late > 0, c.late) << c.name << ": " << late;
    if (!c.late) {
      EXPECT_EQ(on_time, 199) << c.name;
    }
  }
}

TEST(ComediCard, AnOutputTheWiringLeavesOutIsSaidOnceAndTheScreenStaysAsItIs) {
  TestPlatform t("");
  VirtualClock clock(testTime());
  SimulatedDaq daq(clock);
  std::string text = simulatedDaqWiringText();
  text.erase(text.find("[pen]"), text.find("[sweep]") - text.find("[pen]"));
  DaqWiring wiring;
  std::string error;
  ASSERT_TRUE(parseDaqWiring(text, wiring, error)) << error;
  ComediCard card;
  ASSERT_TRUE(connectComediCard(
      card, wiring, [&](const std::string&, std::string&) { return static_cast<DaqDevice*>(&daq); },
      error));
  BoardState b;
  b.comedi = &card;
  testing::internal::CaptureStderr();
  setAnalogOutput(t.p(), b, 1, 0, 5.0f);
  setAnalogOutput(t.p(), b, 1, 0, 2.0f);
  setAnalogOutput(t.p(), b, 1, 1, 5.0f);  // the sweep is wired
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tavi: The wiring names no [pen], analogue output 0, the recorder's pen\n");
  EXPECT_EQ(t.row(2), "");
  EXPECT_EQ(daq.output_raw[0], 32768u);  // as it came up
  EXPECT_EQ(daq.output_raw[1], daqRaw(5.0, 65535, {-10, 10, 0}));
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

// The simulated device on a spectrometer without noise or drift, under a program held up for
// `hold_ns` before every `every`-th read of the signal.
struct QuietHeldUpDaq : SimulatedDaq {
  QuietHeldUpDaq(VirtualClock& c, int64_t hold, int n) : SimulatedDaq(c, settings()), clk(c), hold_ns(hold), every(n) {}
  static SpectrometerSettings settings() {
    SpectrometerSettings s;
    s.noise_v = 0;
    s.drift_v = 0;
    s.bruker_points = 64;
    s.bruker_point_period_ns = 2'000'000;
    s.bruker_return_ns = 100'000'000;
    return s;
  }
  bool dataRead(const DaqChannel& c, uint32_t& raw) override {
    held();
    return SimulatedDaq::dataRead(c, raw);
  }
  bool readTimedInput(uint32_t* raw, int n) override {
    held();
    return SimulatedDaq::readTimedInput(raw, n);
  }
  void held() {
    if (hold_ns > 0 && ++calls % every == 0) clk.advance(hold_ns);
  }
  VirtualClock& clk;
  int64_t hold_ns;
  int every;
  int64_t calls = 0;
};

// One Bruker scan of 64 points of 2 ms on the device: the points' averages and lateness.
struct BrukerPoints {
  std::vector<int16_t> values;
  int late = 0;
  bool onCard = false;
};
BrukerPoints brukerScan(const std::string& wiringText, int64_t hold_ns) {
  TestPlatform t("");
  QuietHeldUpDaq daq(t.clock, hold_ns, 7);
  DaqWiring wiring;
  std::string error;
  EXPECT_TRUE(parseDaqWiring(wiringText, wiring, error)) << error;
  ComediCard card;
  EXPECT_TRUE(connectComediCard(
      card, wiring, [&](const std::string&, std::string&) { return &daq; }, error))
      << error;
  BoardState b;
  b.comedi = &card;
  b.realTimeScans = false;
  resetConverter(t.p(), b);
  b.digitalOutputWord = 0xFFFF;  // scan control up, then down: the spectrometer's scan begins
  writeDigitalOutputs(t.p(), b);
  b.digitalOutputWord = 0xFFFE;
  writeDigitalOutputs(t.p(), b);
  while (!comediBusy(t.p(), card)) t.clock.advance(100'000);
  BrukerPoints out;
  int64_t last = 0;
  for (int i = 0; i < 64; ++i) {
    int16_t average = 0, g = 0, f = 0;
    int point_error = 0;
    EXPECT_EQ(averagedConversion(t.p(), b, 2, 0, average, g, f, point_error), 0);
    EXPECT_EQ(point_error, 0);
    out.values.push_back(average);
    out.onCard = b.pointsOnCard;
    if (i > 0 && 2 * (b.lastEdgeNs - last) > 3 * 2'000'000) ++out.late;
    last = b.lastEdgeNs;
  }
  setAnalogOutput(t.p(), b, 1, 1, 0.0f);  // the sweep parked: the command ends
  EXPECT_FALSE(card.externalRunning);
  return out;
}

// With the point clock wired to the card's trigger input, each point's conversions are the
// card's: a program held up for three point periods now and then measures the scan it measures
// when never held up, in either mode; the point clock read by the computer loses points.
TEST(ComediCard, ThePointClockOnTheCardsTriggerInputKeepsEveryPointInItsPlace) {
  const std::string plain = simulatedDaqWiringText();
  const size_t at = plain.find("aref = ground");
  ASSERT_NE(at, std::string::npos);
  for (const char* start : {"scan_begin 0", "convert 0"}) {
    std::string text = plain;
    text.insert(at, std::string("point_clock_start = ") + start + "\n");
    const BrukerPoints quiet = brukerScan(text, 0);
    EXPECT_TRUE(quiet.onCard) << start;
    const BrukerPoints held = brukerScan(text, 6'000'000);
    EXPECT_EQ(held.values, quiet.values) << start;
    // The lines are in it.
    EXPECT_GT(*std::max_element(quiet.values.begin(), quiet.values.end()) -
                  *std::min_element(quiet.values.begin(), quiet.values.end()),
              100)
        << start;
  }
  const BrukerPoints quiet = brukerScan(plain, 0);
  EXPECT_FALSE(quiet.onCard);
  EXPECT_EQ(quiet.late, 0);
  const BrukerPoints held = brukerScan(plain, 6'000'000);
  EXPECT_GT(held.late, 0);
  EXPECT_NE(held.values, quiet.values);
}

// A card whose analogue input takes no commands cannot be started by the point clock: said when
// the program starts.
TEST(ComediCard, ThePointClockStartNeedsAnInputThatTakesCommands) {
  TestPlatform t("");
  SimulatedDaq daq(t.clock);
  daq.commands = false;
  std::string text = simulatedDaqWiringText();
  text.insert(text.find("aref = ground"), "point_clock_start = scan_begin 0\n");
  DaqWiring wiring;
  std::string error;
  ASSERT_TRUE(parseDaqWiring(text, wiring, error)) << error;
  ComediCard card;
  EXPECT_FALSE(connectComediCard(
      card, wiring, [&](const std::string&, std::string&) { return &daq; }, error));
  EXPECT_NE(error.find("[signal]: point_clock_start needs an analogue input that takes commands"),
            std::string::npos)
      << error;
}

}  // namespace
}  // namespace tavi
