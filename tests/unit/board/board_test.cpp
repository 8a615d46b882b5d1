// The board operations against a recording bus: exact port traffic, code conversion, the
// averaging and fast-scan rules, the waits and their time-outs.
#include "board/board.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/ports/x86.h"
#include "rigs/board_rig.h"
#include "rigs/recording_bus.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

using Access = PortAccess;

Access W(uint16_t port, uint8_t value) { return {Access::kWrite, port, value}; }
Access R(uint16_t port, uint8_t value) { return {Access::kRead, port, value}; }

struct BoardTest : ::testing::Test {
  Rig<RecordingBus> rig{"06-15-2026 10:00:00"};
  RecordingBus& bus = rig.bus;
  Platform& p = rig.p;
  BoardState& b = rig.b;
};

// ---- Outputs ---------------------------------------------------------------------------------

TEST(AnalogOutputCode, RoundsHalvesToEvenAndClamps) {
  const struct {
    float volts;
    uint16_t code;
  } cases[] = {
      {0.0f, 2048},  {-10.0f, 0},         {10.0f, 4095},        {9.99f, 4094}, {-10.5f, 0},
      {1e30f, 4095}, {5.0f / 2048, 2048}, {15.0f / 2048, 2050}, {-0.0f, 2048}, {NAN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(analogOutputCode(c.volts), c.code) << c.volts;
}

TEST_F(BoardTest, AnalogOutputWritesSelectChannelThenCodeOnEitherCard) {
  setAnalogOutput(p, b, 1, 0, 0.0f);
  EXPECT_EQ(bus.writes(), (std::vector<Access>{W(0xC2E2, 9), W(0xC2E3, 0), W(0x12E2, 0),
                                               W(0x12E3, 0), W(0x32E2, 0x00), W(0x32E3, 0x08)}));
  bus.accesses.clear();
  setAnalogOutput(p, b, 2, 1, 10.0f);
  EXPECT_EQ(bus.writes(), (std::vector<Access>{W(0xC6E2, 9), W(0xC6E3, 0), W(0x16E2, 0),
                                               W(0x16E3, 1), W(0x36E2, 0xFF), W(0x36E3, 0x0F)}));
}

TEST_F(BoardTest, ScanControlWritesTheWholeWordAndHoldsOneSecond) {
  rig.keys.typeAt(500'000'000, 'a');  // dropped; the hold goes on
  const int64_t start = rig.now();
  setScanControl(p, b, 0);
  EXPECT_EQ(b.digitalOutputWord, 0xFFFE);
  EXPECT_EQ(bus.writes(),
            (std::vector<Access>{W(0xC2E2, 8), W(0xC2E3, 0), W(0x22E2, 0xFE), W(0x22E3, 0xFF)}));
  // The time of day is single precision: at 10:00 it resolves 1/256 s.
  EXPECT_GE(rig.now() - start, kSecondNs - kSecondNs / 100);
  EXPECT_LT(rig.now() - start, kSecondNs + kSecondNs / 100);
  EXPECT_TRUE(rig.keys.pending.empty());

  bus.accesses.clear();
  b.digitalOutputWord = 0x1234;
  rig.keys.typeAt(rig.now() + 500'000'000, 24);  // Ctrl-X ends the hold; it is consumed
  setScanControl(p, b, 1);
  EXPECT_TRUE(rig.keys.pending.empty());
  EXPECT_EQ(bus.writes(),
            (std::vector<Access>{W(0xC2E2, 8), W(0xC2E3, 0), W(0x22E2, 0x35), W(0x22E3, 0x12)}));
}

TEST_F(BoardTest, StartupRaisesScanControlOnlyForBruker) {
  boardStartup(p, b, 2);
  std::vector<Access> expected = {W(0xC2E2, 8), W(0xC2E3, 0), W(0x22E2, 0xFF), W(0x22E3, 0xFF)};
  for (uint16_t base : {0x02E2, 0x06E2})
    for (uint8_t channel : {0, 1})
      for (Access a : {W(base + 0xC000, 9), W(base + 0xC001, 0), W(base + 0x1000, 0),
                       W(base + 0x1001, channel), W(base + 0x3000, 0x00), W(base + 0x3001, 0x08)})
        expected.push_back(a);
  EXPECT_EQ(bus.writes(), expected);

  bus.accesses.clear();
  const int64_t start = rig.now();
  boardStartup(p, b, 0);
  EXPECT_EQ(bus.writes(), std::vector<Access>(expected.begin() + 4, expected.end()));
  EXPECT_LT(rig.now() - start, kSecondNs / 100);  // no hold without the scan-control line
}

// ---- Inputs, converter, timer ---------------------------------------------------------------

TEST_F(BoardTest, TimerConverterAndInputRegisters) {
  programPointClock(p, b, 50, 2);
  EXPECT_EQ(bus.writes(),
            (std::vector<Access>{W(0xC2E2, 8), W(0xC2E3, 0), W(0xB2E2, 0x34), W(0xB2E3, 0),
                                 W(0x82E2, 50), W(0x82E3, 0), W(0xB2E2, 0x76), W(0xB2E3, 0),
                                 W(0x92E2, 2), W(0x92E3, 0)}));
  EXPECT_EQ(b.pointClockPeriodUs, 100);
  bus.accesses.clear();
  programSweepDivider(p, b, 0x1234);
  EXPECT_EQ(bus.writes(), (std::vector<Access>{W(0xC2E2, 8), W(0xC2E3, 0), W(0xB2E2, 0xB6),
                                               W(0xB2E3, 0), W(0xA2E2, 0x34), W(0xA2E3, 0x12)}));
  bus.accesses.clear();
  resetConverter(p, b);
  EXPECT_EQ(bus.writes(),
            (std::vector<Access>{W(0xC2E2, 9), W(0xC2E3, 0), W(0x02E2, 0), W(0x02E3, 0)}));
  bus.accesses.clear();
  bus.script(0x22E2, 0x5A);
  EXPECT_EQ(readDigitalInputs(p, b), 0x5A);
  EXPECT_EQ(bus.accesses, (std::vector<Access>{W(0xC2E2, 8), W(0xC2E3, 0), R(0x22E2, 0x5A)}));
}

// ---- Averaged conversion --------------------------------------------------------------------

// Scripts samples and clock tests: before each clock test comes one sample of `word`.
void scriptConversion(RecordingBus& bus, const std::vector<uint8_t>& clock_reads,
                      const std::vector<uint16_t>& words) {
  bus.setDefault(0x02E2, 0x00);  // the converter is always done
  for (size_t i = 0; i < clock_reads.size(); ++i) {
    bus.script(0x22E2, static_cast<uint8_t>(words[i] & 0xFF));
    bus.script(0x22E3, static_cast<uint8_t>(words[i] >> 8));
    bus.script(0x22E2, clock_reads[i]);
  }
}

TEST_F(BoardTest, ConversionEnteredWithTheClockLowRunsToTheRisingEdge) {
  scriptConversion(bus, {0x00, 0x00, 0x02}, {0x0100, 0x0200, 0x0901});
  int16_t average = -1, g = 7, f = 9;
  int error = -1;
  EXPECT_EQ(averagedConversion(p, b, 2, 0, average, g, f, error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(b.lastSampleCount, 3);
  EXPECT_EQ(average, (0x0100 + 0x0200 + 0x0901) / 3);
  EXPECT_EQ(g, 7);  // not requested: as passed in
  EXPECT_EQ(f, 9);

  std::vector<Access> sample = {W(0xC2E2, 9), W(0xC2E3, 0), R(0x02E2, 0), W(0x02E2, 0),
                                W(0x02E3, 0)};
  std::vector<Access> expected = {W(0xC2E2, 9), W(0xC2E3, 0), W(0x02E2, 1), W(0x02E3, 0)};
  const uint16_t words[] = {0x0100, 0x0200, 0x0901};
  const uint8_t clocks[] = {0x00, 0x00, 0x02};
  for (int i = 0; i < 3; ++i) {
    expected.insert(expected.end(), sample.begin(), sample.end());
    for (Access a : {R(0x22E2, words[i] & 0xFF), R(0x22E3, words[i] >> 8), W(0x02E2, 1),
                     W(0x02E3, 0), W(0xC2E2, 8), W(0xC2E3, 0), R(0x22E2, clocks[i])})
      expected.push_back(a);
  }
  EXPECT_EQ(bus.accesses, expected);
}

TEST_F(BoardTest, ConversionCoversTheRestOfTheHighPhaseAndTheLowPhase) {
  const struct {
    int flags;
    uint8_t high;  // the clock line's bit
    std::vector<bool> levels;
  } cases[] = {
      {0, 0x10, {true, true, false, false, false, true}},
      {4, 0x08, {false, true}},
      {6, 0x02, {true, false, true}},  // bit value 2 wins over 4
  };
  for (const auto& c : cases) {
    Rig<RecordingBus> r{"06-15-2026 10:00:00"};
    std::vector<uint8_t> reads;
    std::vector<uint16_t> words;
    for (bool level : c.levels) {
      reads.push_back(level ? c.high : static_cast<uint8_t>(0xFF & ~c.high));
      words.push_back(0x800);
    }
    scriptConversion(r.bus, reads, words);
    int16_t average = 0, g = 0, f = 0;
    int error = 0;
    EXPECT_EQ(averagedConversion(r.p, r.b, c.flags, 0, average, g, f, error), 0);
    EXPECT_EQ(r.b.lastSampleCount, c.levels.size()) << "flags " << c.flags;
    EXPECT_EQ(r.bus.pendingAnswers(0x22E2), 0u);
  }
}

TEST_F(BoardTest, ConversionEchoSweepAndMarkersFollowTheFlags) {
  const struct {
    int flags;
    bool echo, sweep;
    int16_t g, f;  // expected markers (passed in as 111 and 222)
  } cases[] = {
      {0, false, true, 111, 222},  // bit-4 clock: the sweep follows every point
      {1, true, true, 111, 222},
      {2, false, false, 111, 222},  // Bruker clock without echo: sweep untouched
      {3, true, true, 111, 222},
      {5, true, false, 111, 222},  // bit-3 clock
      {2 + 8, false, false, 0x800, 222},
      {2 + 16, false, false, 111, 0},
      {1 + 24, true, true, 0x800, 0},
  };
  for (const auto& c : cases) {
    Rig<RecordingBus> r{"06-15-2026 10:00:00"};
    const uint8_t clock_bit = (c.flags & 2) ? 0x02 : (c.flags & 4) ? 0x08 : 0x10;
    scriptConversion(r.bus, {0x00, clock_bit}, {0x0A00, 0x0A02});
    r.bus.script(0x22E2, {0x20, 0x20});  // marker reads: g-marker high, field marker low
    int16_t average = 0, g = 111, f = 222;
    int error = 0;
    averagedConversion(r.p, r.b, c.flags, 0x0ABC, average, g, f, error);
    EXPECT_EQ(average, 0x0A01);
    EXPECT_EQ(g, c.g) << "flags " << c.flags;
    EXPECT_EQ(f, c.f) << "flags " << c.flags;

    // What follows the last clock test: echo, sweep, markers.
    std::vector<Access> tail;
    if (c.echo)
      for (Access a : {W(0xC2E2, 9), W(0xC2E3, 0), W(0x12E2, 0), W(0x12E3, 0), W(0x32E2, 0x01),
                       W(0x32E3, 0x0A)})
        tail.push_back(a);
    if (c.sweep)
      for (Access a : {W(0x12E2, 0), W(0x12E3, 1), W(0x32E2, 0xBC), W(0x32E3, 0x0A)})
        tail.push_back(a);
    if (c.flags & 8)
      for (Access a : {W(0xC2E2, 8), W(0xC2E3, 0), R(0x22E2, 0x20)}) tail.push_back(a);
    if (c.flags & 16)
      for (Access a : {W(0xC2E2, 8), W(0xC2E3, 0), R(0x22E2, 0x20)}) tail.push_back(a);
    ASSERT_GE(r.bus.accesses.size(), tail.size());
    EXPECT_EQ(std::vector<Access>(r.bus.accesses.end() - static_cast<long>(tail.size()),
                                  r.bus.accesses.end()),
              tail)
        << "flags " << c.flags;
    EXPECT_EQ(r.bus.accesses[r.bus.accesses.size() - tail.size() - 1].kind, Access::kRead)
        << "flags " << c.flags;  // right after the last clock test
  }
}

TEST_F(BoardTest, ConversionAveragesAtMostTheFirst65535Samples) {
  bus.recording = false;
  bus.setDefault(0x02E2, 0x00);
  const int samples = 70'000;
  bus.script(0x22E2, {100, 0x00});  // high phase over at once
  bus.script(0x22E3, 0);
  for (int i = 1; i < samples; ++i) {
    const uint16_t word = i < 65535 ? 100 : 4000;
    bus.script(0x22E2, static_cast<uint8_t>(word & 0xFF));
    bus.script(0x22E3, static_cast<uint8_t>(word >> 8));
    bus.script(0x22E2, i + 1 < samples ? 0x00 : 0x10);
  }
  int16_t average = 0, g = 0, f = 0;
  int error = 0;
  EXPECT_EQ(averagedConversion(p, b, 0, 0, average, g, f, error), 0);
  EXPECT_EQ(bus.pendingAnswers(0x22E2), 0u);  // every scripted sample was taken
  EXPECT_EQ(b.lastSampleCount, 65535);
  EXPECT_EQ(average, 100);
}

// A point of the timer's clock (input bit 4) on the simulated card, with keys typed inside it:
// a long point ends at once on Ctrl-X, and on Ctrl-W where that pauses, and leaves average and
// outputs alone; any other key is read once and handed on, and a key after it waits for the
// caller; a point no longer than the limit never looks at the keyboard.
TEST(BoardPointKeys, ALongPointEndsAtOnceOnItsKeysAndHandsOnTheRest) {
  constexpr int64_t kMs = 1'000'000;
  const struct {
    const char* what;
    uint16_t count1;  // periods of 50 ms
    bool pauseEnds;
    std::vector<uint8_t> typed;  // at 1 s into the point, 10 ms apart (0.2 s in a short one)
    int16_t status;
    uint8_t read;      // the key read inside the point, 0 none
    size_t leftTyped;  // keys still waiting for the caller
  } cases[] = {
      {"Ctrl-X", 40, false, {24}, kConversionAborted, 24, 0},
      {"Ctrl-W that pauses", 40, true, {23}, kConversionPaused, 23, 0},
      {"Ctrl-W that does not", 40, false, {23}, 0, 23, 0},
      {"another key, then Ctrl-X", 40, false, {'a', 24}, 0, 'a', 1},
      {"Ctrl-X in a short point", 8, false, {24}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    Rig<SimulatedHardware> r{"06-15-2026 10:00:00"};
    resetConverter(r.p, r.b);
    programPointClock(r.p, r.b, 50'000, c.count1);
    const int64_t period_ns = c.count1 * 50 * kMs;
    int16_t average = -1, g = 0, f = 0;
    int error = -1;
    averagedConversion(r.p, r.b, 0, 0, average, g, f, error);  // from a rising edge on
    const int64_t start = r.now();
    const int64_t typed_at = start + (period_ns > 500 * kMs ? 1000 : 200) * kMs;
    for (size_t k = 0; k < c.typed.size(); ++k)
      r.keys.typeAt(typed_at + static_cast<int64_t>(k) * 10 * kMs, c.typed[k]);
    const int64_t polls = r.keys.polls;
    PointKeys keys;
    keys.pauseEnds = c.pauseEnds;
    average = -1;
    EXPECT_EQ(averagedConversion(r.p, r.b, 0, 0, average, g, f, error, &keys), c.status) << c.what;
    EXPECT_EQ(error, 0) << c.what;
    EXPECT_EQ(keys.key.code, c.read) << c.what;
    EXPECT_EQ(r.keys.pending.size(), c.leftTyped) << c.what;
    if (c.status != 0) {
      EXPECT_LE(r.now() - typed_at, kPointKeysEveryNs + kMs) << c.what;
      EXPECT_EQ(average, -1) << c.what;
      continue;
    }
    // Measured, over the whole point.
    EXPECT_GE(r.now() - start, period_ns - kMs) << c.what;
    EXPECT_GE(average, 0) << c.what;
    if (c.read == 0) {
      EXPECT_EQ(r.keys.polls, polls) << c.what;
    }
  }
}

// ---- Fast scan --------------------------------------------------------------------------------

// Scripts one fast scan: per point the clock line low (ends the high wait), high (the edge),
// then the result word.
void scriptFastScan(RecordingBus& bus, int count, uint16_t (*word)(int)) {
  bus.setDefault(0x02E2, 0x00);
  for (int k = 0; k < count; ++k) {
    bus.script(0x22E2, {0x00, 0x10, static_cast<uint8_t>(word(k) & 0xFF)});
    bus.script(0x22E3, static_cast<uint8_t>(word(k) >> 8));
  }
}

uint16_t rampWord(int k) { return static_cast<uint16_t>(0xA000 | ((k * 4) & 0x0FFF)); }

TEST_F(BoardTest, FastScanOf1023PointsRampsTo4092AndLeavesTheLastEntry) {
  b.pointTotals[1023] = 77;
  b.pointTotals[5] = 1000;
  scriptFastScan(bus, 1023, rampWord);
  EXPECT_EQ(acquireFastScan(p, b, FastScanStart::kAtOnce, 1023), 0);
  EXPECT_EQ(bus.pendingAnswers(0x22E2), 0u);
  EXPECT_EQ(b.sweepCode, 4092);
  const std::vector<Access> last_sweep = {W(0x12E2, 0), W(0x12E3, 1), W(0x32E2, 0xFC),
                                          W(0x32E3, 0x0F)};
  EXPECT_EQ(std::vector<Access>(bus.accesses.end() - 5, bus.accesses.end() - 1), last_sweep);
  EXPECT_EQ(bus.accesses.front().kind, Access::kDisableInterrupts);
  EXPECT_EQ(bus.accesses.back().kind, Access::kEnableInterrupts);
  for (int k = 0; k < 1023; ++k)
    ASSERT_EQ(b.pointTotals[k], (k * 4 & 0x0FFF) - 0x800 + (k == 5 ? 1000 : 0)) << k;
  EXPECT_EQ(b.pointTotals[1023], 77);
  EXPECT_EQ(readPointTotal(b, 1023), 77);
}

TEST_F(BoardTest, FastScanAfterATriggerPulse) {
  scriptFastScan(bus, 1, rampWord);
  EXPECT_EQ(acquireFastScan(p, b, FastScanStart::kAfterTriggerPulse, 1), 0);
  EXPECT_EQ(b.fastScanOutputWord, 0);
  // clang-format off
  const std::vector<Access> start = {
      {Access::kDisableInterrupts, 0, 0},
      W(0xC2E2, 8), W(0xC2E3, 0), W(0x22E2, 0x10), W(0x22E3, 0x00),  // trigger pulse
      W(0x22E2, 0x00), W(0x22E3, 0x00),
      W(0xC2E2, 9), W(0xC2E3, 0), W(0x02E2, 1), W(0x02E3, 0),        // start a conversion
      W(0x12E2, 0), W(0x12E3, 1), W(0x32E2, 0), W(0x32E3, 0),        // sweep to code 0
      W(0xC2E2, 8), W(0xC2E3, 0), R(0x22E2, 0x00), R(0x22E2, 0x10),  // rising edge
  };
  // clang-format on

  ASSERT_GE(bus.accesses.size(), start.size());
  EXPECT_EQ(std::vector<Access>(bus.accesses.begin(), bus.accesses.begin() + start.size()), start);
  bus.accesses.clear();
  sendTriggerPulse(p, b);  // the same pulse on its own, before a trigger wait
  EXPECT_EQ(bus.writes(), std::vector<Access>(start.begin() + 1, start.begin() + 7));
}

TEST_F(BoardTest, TriggerWaitReadsTheWholeInputWord) {
  const struct {
    int line;
    std::initializer_list<uint8_t> low, high;  // the line reads 1 at the third word
  } cases[] = {
      {2, {0x00, 0x08, 0x04}, {0xFF, 0xFF, 0x00}},
      {9, {0xFF, 0xFF, 0xFF}, {0x00, 0x01, 0x02}},
      {15, {0x00, 0x00, 0x00}, {0x7F, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    bus.accesses.clear();
    bus.script(0x22E2, c.low);
    bus.script(0x22E3, c.high);
    EXPECT_EQ(waitForTriggerLine(p, b, c.line), kWaitNone) << c.line;
    std::vector<Access> expected = {W(0xC2E2, 8), W(0xC2E3, 0)};
    auto low = c.low.begin();
    for (uint8_t high : c.high) {
      expected.push_back(R(0x22E2, *low++));
      expected.push_back(R(0x22E3, high));
    }
    EXPECT_EQ(bus.accesses, expected) << c.line;
  }
}

TEST_F(BoardTest, TriggerWaitHasNoTimeOutButEndsWithCtrlXOrCtrlW) {
  b.stallLimitNs = 20'000'000;
  bus.recording = false;
  bus.setDefault(0x22E2, 0xFB);  // every line but 2
  bus.setDefault(0x22E3, 0x00);
  for (const auto& [key, outcome] :
       {std::pair{uint8_t{24}, kWaitAbort}, {uint8_t{23}, kWaitPause}}) {
    const int64_t start = rig.now();
    rig.keys.typeAt(start + kSecondNs, 'a');  // dropped
    rig.keys.typeAt(start + 2 * kSecondNs, key);
    EXPECT_EQ(waitForTriggerLine(p, b, 2), outcome);
    EXPECT_GE(rig.now() - start, 2 * kSecondNs);
    EXPECT_TRUE(rig.keys.pending.empty());
  }
}

TEST_F(BoardTest, TwoThousandScansOfCodeZeroTotalExactly) {
  bus.recording = false;
  for (int scan = 0; scan < 2000; ++scan) {
    scriptFastScan(bus, 3, [](int) -> uint16_t { return 0x0000; });
    ASSERT_EQ(acquireFastScan(p, b, FastScanStart::kAtOnce, 3), 0);
  }
  for (int k = 0; k < 3; ++k) EXPECT_EQ(readPointTotal(b, k), -4'096'000);
  EXPECT_EQ(readPointTotal(b, 3), 0);
  clearPointTotals(b);
  EXPECT_EQ(readPointTotal(b, 0), 0);
}

TEST(BoardRealTime, AFastScanLeavesTheSchedulerAsItFoundIt) {
  Rig<RecordingBus> rig{"06-15-2026 10:00:00"};
  rig.b.realTimeScans = true;
  const int policy = sched_getscheduler(0);
  for (int scan = 0; scan < 2; ++scan) {
    scriptFastScan(rig.bus, 2, rampWord);
    EXPECT_EQ(acquireFastScan(rig.p, rig.b, FastScanStart::kAtOnce, 2), 0);
    EXPECT_EQ(sched_getscheduler(0), policy);
  }
  // Either granted, or refused with the reason, told once.
  EXPECT_EQ(rig.b.realTime.refused, !rig.b.realTime.reason.empty());
  EXPECT_EQ(rig.b.realTime.told, rig.b.realTime.refused);
}

// ---- The fast scan's CPU --------------------------------------------------------------------

std::vector<int> cpusOf(const cpu_set_t& set) {
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// The CPUs the calling thread may run on.
std::vector<int> threadCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  return cpusOf(set);
}

// Runs `body` on a thread of its own that may run on `cpus` only, so the test's own thread
// keeps its CPUs whatever the body leaves.
void onThreadWithCpus(const std::vector<int>& cpus, const std::function<void()>& body) {
  std::thread t([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    body();
  });
  t.join();
}

// A recording bus that notes the CPUs of its caller when the timed section begins.
struct CpuWatchingBus : RecordingBus {
  using RecordingBus::RecordingBus;
  void disableInterrupts() override {
    inside.push_back(threadCpus());
    RecordingBus::disableInterrupts();
  }
  std::vector<std::vector<int>> inside;  // one a scan
};

// The thread of the test starts on the first and the last CPU of the process (one CPU on a
// machine of one), so that "put back" means its own two, not all of the machine's.
TEST(BoardFastScanCpu, TheTimedSectionRunsOnItsCpuAndTheThreadGetsItsOwnBack) {
  const std::vector<int> process = threadCpus();
  const std::vector<int> own =
      process.size() > 1 ? std::vector<int>{process.front(), process.back()} : process;
  const struct {
    const char* what;
    int cpu;
    std::vector<int> inside;
    bool refused;
  } cases[] = {
      {"any CPU", kAnyCpu, own, false},
      {"the last CPU", own.back(), {own.back()}, false},
      {"the first CPU", own.front(), {own.front()}, false},
      {"a CPU the machine lacks", 1000, own, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    onThreadWithCpus(own, [&] {
      Rig<CpuWatchingBus> rig{"06-15-2026 10:00:00"};
      rig.b.fastScanCpu = c.cpu;
      testing::internal::CaptureStderr();
      for (int scan = 0; scan < 2; ++scan) {
        scriptFastScan(rig.bus, 2, rampWord);
        EXPECT_EQ(acquireFastScan(rig.p, rig.b, FastScanStart::kAtOnce, 2), 0);
        EXPECT_EQ(threadCpus(), own) << "after scan " << scan;
      }
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(rig.bus.inside, std::vector<std::vector<int>>(2, c.inside));
      EXPECT_EQ(rig.b.fastScanCpuNotice.refused, c.refused);
      // Said once for the run, the scans going on where they are.
      const std::string refusal = "tavi: fast scans cannot run on CPU 1000 (";
      EXPECT_EQ(said.find(refusal) != std::string::npos, c.refused) << said;
      EXPECT_EQ(said.find(refusal), said.rfind(refusal)) << said;
      for (int k = 0; k < 2; ++k) EXPECT_EQ(rig.b.pointTotals[k], 2 * ((k * 4) - 0x800));
    });
  }
}

TEST(BoardFastScanCpu, OnlyACpuTheProcessMayUseIsTaken) {
  const std::vector<int> process = threadCpus();
  const int first = process.front(), last = process.back();
  // A thread narrowed to its first CPU, as isolcpus leaves every process off the isolated core
  // and `taskset -c` narrows a program: the other CPUs are still the process's to ask for.
  onThreadWithCpus({first}, [&] {
    for (int cpu : {first, last}) EXPECT_EQ(fastScanCpuRefusal(cpu), "") << cpu;
    EXPECT_EQ(threadCpus(), std::vector<int>{first});
    // CPUs the machine lacks; the message names what the process may use, beyond the thread's.
    const std::string may = "not a CPU this process may use (it may use CPUs ";
    for (int cpu : {1000, 1023, 1024, 100000, -1}) {
      const std::string refusal = fastScanCpuRefusal(cpu);
      EXPECT_TRUE(refusal.starts_with("--fast-scan-cpu " + std::to_string(cpu) + ": " + may))
          << refusal;
      EXPECT_TRUE(refusal.ends_with(std::to_string(last) + ")")) << refusal;
    }
    EXPECT_EQ(threadCpus(), std::vector<int>{first});
  });
  // The list as taskset writes it, a run of CPUs as a range.
  if (process.size() >= 2 && last - first + 1 == static_cast<int>(process.size())) {
    EXPECT_EQ(fastScanCpuRefusal(1000), "--fast-scan-cpu 1000: not a CPU this process may use "
                                        "(it may use CPUs " +
                                            std::to_string(first) + "-" + std::to_string(last) +
                                            ")");
  }
}

TEST(X86Ports, AccessIsGrantedOrTheMessageSaysWhatIsNeeded) {
  const std::string refusal = requestX86PortAccess();
  if (!refusal.empty()) {
    EXPECT_NE(refusal.find(x86PortsCompiled() ? "CAP_SYS_RAWIO" : "x86"), std::string::npos)
        << refusal;
  }
}

// ---- Time-outs --------------------------------------------------------------------------------

TEST_F(BoardTest, StalledLinesEndTheOperationWithDeviceTimeout) {
  const struct {
    const char* what;
    uint8_t converter;  // answer of the converter status
    uint8_t lines;      // answer of the digital inputs
  } cases[] = {
      {"converter never done", 0x01, 0x00},
      {"clock stuck high", 0x00, 0xFF},
      {"clock stuck low", 0x00, 0x00},
  };
  for (const auto& c : cases) {
    Rig<RecordingBus> r{"06-15-2026 10:00:00"};
    r.b.stallLimitNs = 20'000'000;
    r.bus.recording = false;
    r.bus.setDefault(0x02E2, c.converter);
    r.bus.setDefault(0x22E2, c.lines);
    r.b.pointTotals[0] = 5;
    const int64_t start = r.now();
    EXPECT_EQ(acquireFastScan(r.p, r.b, FastScanStart::kAtOnce, 10), kDeviceTimeout) << c.what;
    EXPECT_GE(r.now() - start, r.b.stallLimitNs) << c.what;
    EXPECT_EQ(r.b.pointTotals[0], 5) << c.what;

    r.bus.recording = true;
    int16_t average = 1234, g = 1, f = 2;
    int error = 0;
    EXPECT_EQ(averagedConversion(r.p, r.b, 1, 0, average, g, f, error), kConversionAborted)
        << c.what;
    EXPECT_EQ(error, kDeviceTimeout);
    EXPECT_EQ(average, 1234);  // nothing written back, no echo
    for (const Access& a : r.bus.accesses) EXPECT_NE(a.port, 0x32E2) << c.what;
  }
}

TEST_F(BoardTest, TimerClockWaitAllowsTwoProgrammedPeriods) {
  b.stallLimitNs = 20'000'000;
  bus.recording = false;
  programPointClock(p, b, 50'000, 1);  // 50 ms: a half period is beyond the plain limit
  bus.setDefault(0x02E2, 0x00);
  bus.setDefault(0x22E2, 0x00);
  const int64_t start = rig.now();
  EXPECT_EQ(acquireFastScan(p, b, FastScanStart::kAtOnce, 1), kDeviceTimeout);
  EXPECT_GE(rig.now() - start, 100'000'000);
}

TEST(BoardFrozenClock, WaitsEndEvenWhenTheBusChargesNoTime) {
  VirtualClock clock(rigTime("06-15-2026 10:00:00"), 0, 0);
  EmptyBus bus;  // every read 0xFF: the converter looks busy for ever
  Rig<RecordingBus> rig{"06-15-2026 10:00:00"};
  Platform p{rig.screen, rig.keys, clock, bus, rig.files, rig.serial};
  int16_t average = 0, g = 0, f = 0;
  int error = 0;
  EXPECT_EQ(averagedConversion(p, rig.b, 0, 0, average, g, f, error), kConversionAborted);
  EXPECT_EQ(error, kDeviceTimeout);
}

// ---- Waits between scans --------------------------------------------------------------------

TEST(BoardWaits, WaitSecondsCrossesMidnight) {
  Rig<RecordingBus> rig{"06-15-2026 23:59:58"};
  const int64_t start = rig.now();
  EXPECT_EQ(waitSeconds(rig.p, 5), kWaitNone);
  EXPECT_GE(rig.now() - start, 5 * kSecondNs - kSecondNs / 100);
  EXPECT_LT(rig.now() - start, 5 * kSecondNs + kSecondNs / 10);
}

TEST(BoardWaits, WaitSecondsKeys) {
  const struct {
    int seconds;
    std::vector<std::pair<int64_t, uint8_t>> keys;
    BoardWaitOutcome outcome;
    int64_t ends_before_ns;
    size_t keys_left;
  } cases[] = {
      {3, {{0, 24}}, kWaitNone, 4 * kSecondNs, 0},  // typed before the wait: dropped
      {3, {{0, 'a'}, {kSecondNs, 'b'}, {2 * kSecondNs, 23}}, kWaitPause, 3 * kSecondNs, 0},
      {3, {{0, 'a'}, {kSecondNs, 24}}, kWaitAbort, 2 * kSecondNs, 0},
      {0, {{0, 24}}, kWaitNone, kSecondNs / 100, 1},  // no wait, no key read
  };
  for (const auto& c : cases) {
    Rig<RecordingBus> rig{"06-15-2026 10:00:00"};
    for (auto [at, key] : c.keys) rig.keys.typeAt(at, key);
    EXPECT_EQ(waitSeconds(rig.p, c.seconds), c.outcome);
    EXPECT_LT(rig.now(), c.ends_before_ns);
    EXPECT_EQ(rig.keys.pending.size(), c.keys_left);
  }
}

TEST_F(BoardTest, WaitForIdleSpectrometerPrintsOnlyTheReturnMessage) {
  bus.script(0x22E2, {0x00, 0xFE, 0xFE, 0x01});
  int error = -1;
  EXPECT_EQ(waitForSpectrometer(p, b, 2, error), kWaitNone);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(bus.pendingAnswers(0x22E2), 0u);  // returned at the rise of bit 0
  for (int line = 1; line <= 25; ++line)
    EXPECT_EQ(rig.row(line), line == 3 ? "Spectrometer returning to start new scan" : "") << line;
}

TEST(BoardWaits, WaitForSpectrometerBusyMessagesKeysAndTimeout) {
  const struct {
    int family;
    uint8_t busy_line;  // the line stays at this value
    int64_t key_at_ns;  // -1 none
    uint8_t key;
    BoardWaitOutcome outcome;
    int error;
    const char* line1;
    const char* line3;
  } cases[] = {
      {2, 0x01, -1, 0, kWaitAbort, kDeviceTimeout, "",
       "Waiting for spectrometer to finish current scan or be put in REMOTE"},
      {0, 0x01, -1, 0, kWaitAbort, kDeviceTimeout, "",
       "Waiting for spectrometer to finish current scan"},
      {4, 0x00, -1, 0, kWaitAbort, kDeviceTimeout, "", "Spectrometer returning to start new scan"},
      {4, 0x01, kSecondNs, 23, kWaitPause, 0, "", ""},
      {4, 0x00, kSecondNs, 24, kWaitAbort, 0, "CTRL-X pressed while waiting for scan to start", ""},
  };
  for (const auto& c : cases) {
    Rig<RecordingBus> rig{"06-15-2026 10:00:00"};
    rig.b.spectrometerLimitNs = 3 * kSecondNs;
    rig.bus.setDefault(0x22E2, c.busy_line);
    if (c.key_at_ns >= 0) rig.keys.typeAt(c.key_at_ns, c.key);
    int error = -1;
    EXPECT_EQ(waitForSpectrometer(rig.p, rig.b, c.family, error), c.outcome) << c.line3;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(rig.row(1), c.line1);
    if (c.key_at_ns < 0) {
      EXPECT_EQ(rig.row(3), c.line3);
      EXPECT_GE(rig.now(), rig.b.spectrometerLimitNs);
    }
  }
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

// A virtual clock that records the board's sleeps.
struct SleepRecordingClock : VirtualClock {
  SleepRecordingClock() : VirtualClock(rigTime("06-15-2026 10:00:00"), 1'000, 1'000) {}
  void sleepUntilNs(int64_t until_ns) override {
    sleeps.emplace_back(elapsedNs(), until_ns);
    VirtualClock::sleepUntilNs(until_ns);
  }
  std::vector<std::pair<int64_t, int64_t>> sleeps;  // from, to
};

// Points of 20 ms on the timer's clock (Varian external scan) on the simulated spectrometer
// without noise, one taken to find the clock's phase and a second measured: resting, it sleeps
// between samples a sixteenth of a period apart up to 300 us before the expected edge and polls
// the clock line only in that stretch; with no edge expected it naps between samples 100 us
// apart; not resting, it never sleeps; given a nap for the last stretch (normal priority), it
// naps there between its looks. Its edge and its average are those of a point that sampled all
// the time.
TEST(BoardPointRest, APointSleepsUntilShortlyBeforeItsEdgeAndPollsOnlyTheLastStretch) {
  constexpr int64_t kPeriod = 20'000'000;
  struct Point {
    std::vector<std::pair<int64_t, int64_t>> sleeps;
    int64_t start = 0, edge = 0, previousEdge = 0;
    int16_t average = 0;
    uint16_t samples = 0;
  };
  auto measure = [&](bool rests, bool due, int64_t guard = 0, int64_t nap = 0) {
    SleepRecordingClock clock;
    SpectrometerSettings s;
    s.noise_v = 0;
    // A baseline that moves some 150 codes in a point: an average that weighs the point unevenly
    // differs from the one of back-to-back samples.
    s.drift_v = 9;
    s.drift_period_s = 1;
    SimulatedHardware card(clock, s);
    TimedKeys keys(clock);
    Screen screen = makeScreen(Adapter::kVga);
    FileSystem files;
    NoSerialPort serial;
    Platform p{screen, keys, clock, card, files, serial};
    BoardState b;
    b.realTimeScans = false;
    programPointClock(p, b, 1000, 20);
    int16_t average = 0, g = 0, f = 0;
    int error = 0;
    averagedConversion(p, b, 0, 2048, average, g, f, error);  // finds the phase
    Point point;
    point.previousEdge = b.lastEdgeNs;
    b.restInPoints = rests;
    b.pointPeriodNs = kPeriod;
    b.pointDueNs = due ? b.lastEdgeNs + kPeriod : 0;
    b.pointGuardNs = guard;
    b.pointNapNs = nap;
    clock.sleeps.clear();
    point.start = clock.elapsedNs();
    EXPECT_EQ(averagedConversion(p, b, 0, 2048, point.average, g, f, error), 0);
    point.edge = b.lastEdgeNs;
    point.samples = b.lastSampleCount;
    point.sleeps = clock.sleeps;
    return point;
  };
  const Point polled = measure(false, true);
  EXPECT_TRUE(polled.sleeps.empty());
  EXPECT_NEAR(polled.edge - polled.previousEdge, kPeriod, 20'000);

  const Point rested = measure(true, true);
  EXPECT_NEAR(rested.edge - rested.previousEdge, kPeriod, 20'000);  // no later than polling
  EXPECT_NEAR(rested.average, polled.average, 1);
  ASSERT_FALSE(rested.sleeps.empty());
  const int64_t wake = rested.previousEdge + kPeriod - 300'000;
  for (const auto& [from, to] : rested.sleeps) {
    EXPECT_LE(to, wake);
    EXPECT_LE(to - from, kPeriod / 16);
  }
  EXPECT_EQ(rested.sleeps.back().second, wake);  // then it polls
  // A sample a sixteenth of the period apart, the last stretch included.
  EXPECT_GE(rested.samples, 15);
  EXPECT_LE(rested.samples, 17);
  EXPECT_GT(polled.samples, 500);

  // At normal priority: a quarter of the period watched, napping 100 us between looks.
  const Point watched = measure(true, true, kPeriod / 4, 100'000);
  EXPECT_NEAR(watched.edge - watched.previousEdge, kPeriod, 120'000);
  EXPECT_NEAR(watched.average, polled.average, 1);
  const int64_t watchFrom = watched.previousEdge + kPeriod - kPeriod / 4;
  int64_t napsInStretch = 0;
  for (const auto& [from, to] : watched.sleeps) {
    EXPECT_LE(to - from, kPeriod / 16);
    if (from >= watchFrom) {
      EXPECT_LE(to - from, 100'000);
      ++napsInStretch;
    }
  }
  EXPECT_GE(napsInStretch, kPeriod / 4 / 100'000 - 5);  // never a stretch polled
  EXPECT_GE(watched.samples, 15);
  EXPECT_LE(watched.samples, 17);

  const Point napping = measure(true, false);
  EXPECT_NEAR(napping.edge - napping.previousEdge, kPeriod, 120'000);
  EXPECT_NEAR(napping.average, polled.average, 1);
  ASSERT_GT(napping.sleeps.size(), 100u);
  for (const auto& [from, to] : napping.sleeps) EXPECT_LE(to - from, 100'000);
  EXPECT_NEAR(napping.samples, kPeriod / 100'000, 5);
}

// The budget of a long real-time section: 80 ms of the thread's CPU time in each window of at
// least 100 ms; the thread goes back to its policy once its next point, taking what the last one
// took, would pass it, and up again with the next window.
TEST(BoardRealTime, ALongSectionKeepsToItsBudget) {
  RealTimeSection s;
  s.scheduler_raised = true;
  const struct {
    int64_t now_ms, cpu_ms;
    BudgetStep step;
  } steps[] = {
      {0, 0, BudgetStep::kNone},      // starts the first window
      {50, 40, BudgetStep::kNone},    // 40 ms used, the next point likely 40: 80, within
      {60, 45, BudgetStep::kNone},    // 45 + 5
      {90, 70, BudgetStep::kLower},   // 70 + 25 would pass 80
      {99, 72, BudgetStep::kNone},    // already down
      {100, 73, BudgetStep::kRaise},  // a new window
      {150, 80, BudgetStep::kNone},
      {199, 81, BudgetStep::kNone},   // 8 ms in this window
      {300, 170, BudgetStep::kLower}, // a point that took 89 ms: the next may too
      {400, 171, BudgetStep::kRaise}, // a light one again
  };
  for (const auto& t : steps)
    EXPECT_EQ(realTimeBudgetStep(s, t.now_ms * 1'000'000, t.cpu_ms * 1'000'000), t.step)
        << t.now_ms;
  EXPECT_FALSE(s.lowered);
  RealTimeSection never;  // real time refused: nothing to keep
  EXPECT_EQ(realTimeBudgetStep(never, 0, 0), BudgetStep::kNone);
  EXPECT_EQ(realTimeBudgetStep(never, 200'000'000, 190'000'000), BudgetStep::kNone);
}

// Ten minutes of a scan on a fake clock, its points taking the thread's CPU for a part of each
// (all of it, at worst: points that poll), the budget asked after each point as the slow scan
// does: in no second, wherever it begins, does the thread spend more than the kernel's 950 ms of
// it at real-time priority (sched_rt_runtime_us by default), and light points never lose it.
TEST(BoardRealTime, ALongScanNeverUsesUpTheKernelsRealTimeShare) {
  constexpr int64_t kMs = 1'000'000;
  const struct {
    int64_t pointMs;
    double busy;  // the part of each point that takes the CPU
  } loads[] = {{20, 0.04}, {20, 0.5}, {20, 1.0}, {1, 1.0}, {7, 1.0}, {50, 1.0}, {150, 1.0}};
  for (const auto& load : loads) {
    RealTimeSection s;
    s.scheduler_raised = true;
    bool raised = true;
    int64_t now = 0, cpu = 0, lowered = 0;
    std::vector<std::pair<int64_t, int64_t>> atRealTime;  // CPU stretches at real-time priority
    realTimeBudgetStep(s, now, cpu);
    while (now < 600'000 * kMs) {
      const auto busy = static_cast<int64_t>(static_cast<double>(load.pointMs * kMs) * load.busy);
      if (raised) atRealTime.emplace_back(now, now + busy);
      cpu += busy;
      now += load.pointMs * kMs;
      switch (realTimeBudgetStep(s, now, cpu)) {
        case BudgetStep::kLower:
          raised = false;
          ++lowered;
          break;
        case BudgetStep::kRaise:
          raised = true;
          break;
        case BudgetStep::kNone:
          break;
      }
    }
    // The most real-time CPU in any second: one that begins where a stretch begins.
    int64_t most = 0;
    size_t last = 0;
    int64_t inWindow = 0;
    for (size_t first = 0; first < atRealTime.size(); ++first) {
      const int64_t end = atRealTime[first].first + 1000 * kMs;
      while (last < atRealTime.size() && atRealTime[last].second <= end)
        inWindow += atRealTime[last].second - atRealTime[last].first, ++last;
      int64_t partial = 0;
      if (last < atRealTime.size() && atRealTime[last].first < end)
        partial = end - atRealTime[last].first;
      most = std::max(most, inWindow + partial);
      inWindow -= atRealTime[first].second - atRealTime[first].first;
    }
    const std::string what = std::to_string(load.pointMs) + " ms at " + std::to_string(load.busy);
    EXPECT_LE(most, 950 * kMs) << what;
    EXPECT_LE(most, 880 * kMs) << what;  // the budget's own bound
    if (load.busy * 1000 < 800) {
      EXPECT_EQ(lowered, 0) << what;
    }
    // Real time kept wherever a point fits in the budget.
    if (load.busy == 1.0 && load.pointMs <= 80) {
      EXPECT_GT(most, 400 * kMs) << what;
    }
  }
}

}  // namespace
}  // namespace tavi
