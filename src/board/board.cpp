#include "board/board.h"

#include <algorithm>

#include "board/comedi_card.h"
#include "board/families.h"
#include "board/line_wait.h"
#include "platform/clock/clock.h"
#include "platform/errors.h"
#include "platform/input/keyboard.h"
#include "platform/platform.h"
#include "platform/ports/ports.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

// Register-select codes.
constexpr uint8_t kSelectAnalog = 9;   // converter and analogue outputs
constexpr uint8_t kSelectDigital = 8;  // digital port and timer

// Register offsets from a card base, with 16-bit wrap-around (0x8000 is base - 0x8000).
constexpr uint16_t kConverterControl = 0x0000;  // write 1 start, 0 end; read bit 0 busy
constexpr uint16_t kChannelSelect = 0x1000;
constexpr uint16_t kDigitalPort = 0x2000;  // select 8 digital lines, select 9 result word
constexpr uint16_t kAnalogData = 0x3000;
constexpr uint16_t kCounter0 = 0x8000;
constexpr uint16_t kCounter1 = 0x9000;
constexpr uint16_t kCounter2 = 0xA000;
constexpr uint16_t kTimerControl = 0xB000;
constexpr uint16_t kRegisterSelect = 0xC000;

// Digital input lines.
constexpr uint8_t kBusyLine = 0x01;
constexpr uint8_t kTimerClockLine = 0x10;
constexpr uint8_t kGMarkerLine = 0x20;
constexpr uint8_t kFieldMarkerLine = 0x40;
constexpr uint16_t kTriggerOutput = 0x0010;

constexpr uint8_t kCtrlW = 23;
constexpr uint8_t kCtrlX = 24;

uint16_t reg(uint16_t base, uint16_t offset) { return static_cast<uint16_t>(base + offset); }

void writePair(PortBus& bus, uint16_t port, uint8_t low, uint8_t high) {
  bus.portWrite(port, low);
  bus.portWrite(static_cast<uint16_t>(port + 1), high);
}

void writeWord(PortBus& bus, uint16_t port, uint16_t word) {
  writePair(bus, port, static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8));
}

void selectGroup(PortBus& bus, uint16_t base, uint8_t code) {
  writePair(bus, reg(base, kRegisterSelect), code, 0);
}

// Channel select (0 to the low byte, the channel to the high byte), then the code; no select.
void writeAnalog(PortBus& bus, uint16_t base, int channel, uint16_t code) {
  writePair(bus, reg(base, kChannelSelect), 0, static_cast<uint8_t>(channel));
  writeWord(bus, reg(base, kAnalogData), code);
}

uint16_t cardBase(const BoardState& b, int card) { return card == 2 ? b.card2Base : b.card1Base; }

int64_t counterValue(uint16_t count) { return count == 0 ? 65536 : count; }

using board_detail::endsPoint;
using board_detail::LineWait;

// How long a wait on a digital input line may see no change.
int64_t lineLimitNs(const BoardState& b, uint8_t line) {
  if (line != kTimerClockLine) return b.stallLimitNs;
  const int64_t two_periods_ns = 2 * b.pointClockPeriodUs * 1000;
  return two_periods_ns > b.stallLimitNs ? two_periods_ns : b.stallLimitNs;
}

// Takes one sample: waits for the running conversion, ends it, reads the result word and starts
// the next conversion. False when the converter never finished.
bool takeSample(PortBus& bus, Clock& clock, const BoardState& b, uint16_t& word) {
  const uint16_t base = b.card1Base;
  const uint16_t control = reg(base, kConverterControl);
  selectGroup(bus, base, kSelectAnalog);
  if (bus.portRead(control) & 1) {
    LineWait wait{clock, b.stallLimitNs};
    while (bus.portRead(control) & 1)
      if (wait.expired()) return false;
  }
  writePair(bus, control, 0, 0);
  const uint8_t low = bus.portRead(reg(base, kDigitalPort));
  const uint8_t high = bus.portRead(static_cast<uint16_t>(reg(base, kDigitalPort) + 1));
  writePair(bus, control, 1, 0);
  word = static_cast<uint16_t>(low | (high << 8));
  return true;
}

uint8_t readLines(PortBus& bus, const BoardState& b) {
  return bus.portRead(reg(b.card1Base, kDigitalPort));
}

// Select 8 and read the digital inputs.
uint8_t selectAndReadLines(PortBus& bus, const BoardState& b) {
  selectGroup(bus, b.card1Base, kSelectDigital);
  return readLines(bus, b);
}

// Waits for a rising edge of the timer's point clock: reads while the line is high, then while
// it is low. False when the line stopped moving.
bool waitRisingEdge(PortBus& bus, Clock& clock, const BoardState& b) {
  selectGroup(bus, b.card1Base, kSelectDigital);
  if (readLines(bus, b) & kTimerClockLine) {
    LineWait high{clock, lineLimitNs(b, kTimerClockLine)};
    while (readLines(bus, b) & kTimerClockLine)
      if (high.expired()) return false;
  }
  if (!(readLines(bus, b) & kTimerClockLine)) {
    LineWait low{clock, lineLimitNs(b, kTimerClockLine)};
    while (!(readLines(bus, b) & kTimerClockLine))
      if (low.expired()) return false;
  }
  return true;
}

// Between two polls of a wait on the real clock: the scan that follows starts at most this late.
constexpr int64_t kWaitNapNs = 1'000'000;
void napInWait(Clock& clock) { clock.sleepUntilNs(clock.elapsedNs() + kWaitNapNs); }

// The operator's keys during a wait: Ctrl-W pauses, Ctrl-X aborts, others are dropped.
BoardWaitOutcome pollWaitKey(Platform& p) {
  const KeyPress key = p.keys.poll(KeyWait::kBackground);
  if (key.kind != KeyPress::kCharacter) return kWaitNone;
  if (key.code == kCtrlW) return kWaitPause;
  if (key.code == kCtrlX) return kWaitAbort;
  return kWaitNone;
}

void pulseTrigger(PortBus& bus, BoardState& b) {
  const uint16_t base = b.card1Base;
  const uint16_t digital = reg(base, kDigitalPort);
  b.fastScanOutputWord |= kTriggerOutput;
  selectGroup(bus, base, kSelectDigital);
  writeWord(bus, digital, b.fastScanOutputWord);
  b.fastScanOutputWord &= static_cast<uint16_t>(~kTriggerOutput);
  writeWord(bus, digital, b.fastScanOutputWord);
}

// The fast scan proper, with interrupts masked: trigger, ramp start, one sample per rising edge.
int runFastScan(PortBus& bus, Clock& clock, BoardState& b, FastScanStart start, int count) {
  const uint16_t base = b.card1Base;
  if (start == FastScanStart::kAfterTriggerPulse) pulseTrigger(bus, b);
  selectGroup(bus, base, kSelectAnalog);
  writePair(bus, reg(base, kConverterControl), 1, 0);
  b.sweepCode = 0;
  writeAnalog(bus, base, 1, b.sweepCode);
  for (int k = 0; k < count; ++k) {
    if (!waitRisingEdge(bus, clock, b)) return kDeviceTimeout;
    b.edgeTimesNs[k] = clock.elapsedNs();
    if (!takeSample(bus, clock, b, b.rawSamples[k])) return kDeviceTimeout;
    b.sweepCode = static_cast<uint16_t>(b.sweepCode + 4);
    writeAnalog(bus, base, 1, b.sweepCode);
  }
  return kNoError;
}

// Gaps between the edges of consecutive points longer than 1.5 programmed periods.
int lateGaps(const BoardState& b, int count) {
  const int64_t period_ns = b.pointClockPeriodUs * 1000;
  if (period_ns <= 0) return 0;
  int late = 0;
  for (int k = 1; k < count; ++k)
    if (2 * (b.edgeTimesNs[k] - b.edgeTimesNs[k - 1]) > 3 * period_ns) ++late;
  return late;
}

// The timing, offsets and sums after the timed loop, the sums in exact 32-bit arithmetic.
void addFastScan(BoardState& b, int count, LateFastScan late, int error, int late_gaps) {
  b.lastScanLateGaps = late_gaps;
  b.lastScanAdded =
      !error && count >= 1 && (b.lastScanLateGaps == 0 || late == LateFastScan::kAdded);
  if (b.lastScanAdded)
    for (int k = 0; k < count; ++k) b.pointTotals[k] += (b.rawSamples[k] & 0x0FFF) - 0x800;
}

int acquireComediFastScan(Platform& p, BoardState& b, FastScanStart start, int count,
                          LateFastScan late) {
  int error = kNoError, late_gaps = 0;
  if (count >= 1) error = comediFastScan(p, *b.comedi, b, start, count, late_gaps);
  addFastScan(b, count, late, error, error ? 0 : late_gaps);
  return error;
}

}  // namespace

// ---- Outputs ---------------------------------------------------------------------------------

uint16_t analogOutputCode(float volts) {
  const float code = 2048.0f + volts * 2048.0f / 10.0f;
  if (!(code > 0.0f)) return 0;  // also catches NaN
  if (code >= 4095.0f) return 4095;
  return static_cast<uint16_t>(roundHalfEven(code));
}

void setAnalogOutput(Platform& p, BoardState& b, int card, int channel, float volts) {
  if (b.comedi) return comediSetAnalogOutput(p, *b.comedi, card, channel, volts);
  const uint16_t base = cardBase(b, card);
  const uint16_t code = analogOutputCode(volts);
  selectGroup(p.ports, base, kSelectAnalog);
  writeAnalog(p.ports, base, channel, code);
}

void writeDigitalOutputs(Platform& p, BoardState& b) {
  if (b.comedi) return comediWriteDigitalOutputs(p, *b.comedi, b);
  selectGroup(p.ports, b.card1Base, kSelectDigital);
  writeWord(p.ports, reg(b.card1Base, kDigitalPort), b.digitalOutputWord);
}

void setScanControl(Platform& p, BoardState& b, int level) {
  if (level)
    b.digitalOutputWord |= 0x0001;
  else
    b.digitalOutputWord &= 0xFFFE;
  writeDigitalOutputs(p, b);
  waitSeconds(p, 1, b.restInPoints);  // a pause or abort typed now is consumed and ignored
}

void recorderDrawingFinished(Platform& p) { p.ports.drawingFinished(); }

// ---- Inputs, converter, timer ---------------------------------------------------------------

uint8_t readDigitalInputs(Platform& p, BoardState& b) {
  if (b.comedi) return comediReadDigitalInputs(p, *b.comedi, b);
  return selectAndReadLines(p.ports, b);
}

void resetConverter(Platform& p, BoardState& b) {
  if (b.comedi) return comediResetConverter(*b.comedi);
  selectGroup(p.ports, b.card1Base, kSelectAnalog);
  writePair(p.ports, reg(b.card1Base, kConverterControl), 0, 0);
}

void programPointClock(Platform& p, BoardState& b, uint16_t count0, uint16_t count1) {
  const uint16_t base = b.card1Base;
  // The control words are loaded when an acquisition is prepared, here.
  b.counter0Control = kCounter0ControlWord;
  b.counter1Control = kCounter1ControlWord;
  if (b.comedi) {
    b.pointClockPeriodUs = counterValue(count0) * counterValue(count1);
    return comediProgramPointClock(p, *b.comedi);
  }
  selectGroup(p.ports, base, kSelectDigital);
  writePair(p.ports, reg(base, kTimerControl), b.counter0Control, 0);
  writeWord(p.ports, reg(base, kCounter0), count0);
  writePair(p.ports, reg(base, kTimerControl), b.counter1Control, 0);
  writeWord(p.ports, reg(base, kCounter1), count1);
  b.pointClockPeriodUs = counterValue(count0) * counterValue(count1);
}

void programSweepDivider(Platform& p, BoardState& b, uint16_t count2) {
  const uint16_t base = b.card1Base;
  b.counter2Control = kCounter2ControlWord;
  if (b.comedi) return comediProgramSweepDivider(*b.comedi, count2);
  selectGroup(p.ports, base, kSelectDigital);
  writePair(p.ports, reg(base, kTimerControl), b.counter2Control, 0);
  writeWord(p.ports, reg(base, kCounter2), count2);
}

int16_t averagedConversion(Platform& p, BoardState& b, int flags, int sweepCode, int16_t& average,
                           int16_t& gMarker, int16_t& fieldMarker, int& error, PointKeys* keys) {
  if (b.comedi)
    return comediAveragedConversion(p, *b.comedi, b, flags, sweepCode, average, gMarker,
                                    fieldMarker, error, keys);
  PortBus& bus = p.ports;
  const uint16_t base = b.card1Base;
  const uint8_t clock_line = (flags & 2) ? 0x02 : (flags & 4) ? 0x08 : kTimerClockLine;
  const int64_t limit_ns = lineLimitNs(b, clock_line);

  uint32_t sum = 0;
  uint16_t count = 0;
  auto add = [&](uint16_t word) {
    if (count < 65535) {
      ++count;
      sum += word;
    }
  };
  // A wait that expired: the line stalled, or a key read inside a long point ended it.
  auto ended = [&]() -> int16_t {
    b.lastSampleCount = count;
    if (!keys || !endsPoint(*keys)) {
      error = kDeviceTimeout;
      return kConversionAborted;
    }
    error = kNoError;
    return keys->key.code == kCtrlW ? kConversionPaused : kConversionAborted;
  };
  if (keys) {
    keys->source = &p.keys;
    keys->key = {};
    keys->startNs = -1;
  }

  selectGroup(bus, base, kSelectAnalog);
  writePair(bus, reg(base, kConverterControl), 1, 0);
  uint16_t word = 0;
  board_detail::PointRest rest{p.clock, b};
  // The word a sample reads is the conversion the sample before started. Back to back that is a
  // few microseconds earlier; resting, a step earlier: there the first word (started as the point
  // began) is left out and the one the last sample started is read after the edge, so that each
  // word stands for the middle of its step.
  bool startedAtBeginning = rest.active;
  LineWait high{p.clock, limit_ns, keys};
  for (;;) {  // the rest of the high phase
    if (rest.sampleDue()) {
      if (!takeSample(bus, p.clock, b, word)) return ended();
      if (!startedAtBeginning) add(word);
      startedAtBeginning = false;
    }
    if (!(selectAndReadLines(bus, b) & clock_line)) break;
    if (high.expired()) return ended();
    rest();
  }
  LineWait low{p.clock, limit_ns, keys};
  for (;;) {  // the whole low phase, up to the rising edge
    if (rest.sampleDue()) {
      if (!takeSample(bus, p.clock, b, word)) return ended();
      if (!startedAtBeginning) add(word);
      startedAtBeginning = false;
    }
    if (selectAndReadLines(bus, b) & clock_line) break;
    if (low.expired()) return ended();
    rest();
  }

  b.lastEdgeNs = p.clock.elapsedNs();
  if (rest.active) {  // the last sample's conversion; also the only word of a point cut short
    if (!takeSample(bus, p.clock, b, word)) return ended();
    add(word);
  }
  const uint16_t mean = static_cast<uint16_t>(sum / count);
  b.lastSampleCount = count;
  average = static_cast<int16_t>(mean);
  error = kNoError;
  if (flags & 1) {
    selectGroup(bus, base, kSelectAnalog);
    writeAnalog(bus, base, 0, mean);
  }
  // With the timer's clock (Varian external scan) the sweep follows every point; with the
  // Bruker clock only together with the signal echo. No new select: the card takes analogue
  // output writes under either select code.
  if (((flags & 1) && (flags & 2)) || !(flags & 6))
    writeAnalog(bus, base, 1, static_cast<uint16_t>(sweepCode));
  if (flags & 8) gMarker = (selectAndReadLines(bus, b) & kGMarkerLine) ? 0x800 : 0;
  if (flags & 16) fieldMarker = (selectAndReadLines(bus, b) & kFieldMarkerLine) ? 0x800 : 0;
  return 0;
}

// ---- Fast scan --------------------------------------------------------------------------------

int acquireFastScan(Platform& p, BoardState& b, FastScanStart start, int count, LateFastScan late) {
  if (count > kMaxFastScanCount) count = kMaxFastScanCount;
  if (b.comedi) return acquireComediFastScan(p, b, start, count, late);
  int error = kNoError;
  if (count >= 1) {
    CpuSection cpu = enterFastScanCpu(b.fastScanCpu, b.fastScanCpuNotice);
    RealTimeSection real_time;
    if (b.realTimeScans) real_time = enterRealTime(b.realTime);
    p.ports.disableInterrupts();
    error = runFastScan(p.ports, p.clock, b, start, count);
    p.ports.enableInterrupts();
    leaveRealTime(real_time, b.realTime);
    leaveFastScanCpu(cpu);
  }
  addFastScan(b, count, late, error, error ? 0 : lateGaps(b, count));
  return error;
}

void sendTriggerPulse(Platform& p, BoardState& b) {
  if (b.comedi) return comediPulseTrigger(p, *b.comedi, b);
  pulseTrigger(p.ports, b);
}

BoardWaitOutcome waitForTriggerLine(Platform& p, BoardState& b, int line) {
  if (b.comedi) return comediWaitForTriggerLine(p, *b.comedi);
  const uint16_t digital = reg(b.card1Base, kDigitalPort);
  const uint16_t mask = static_cast<uint16_t>(1u << (line & 15));
  p.keys.poll(KeyWait::kDiscard);  // a key typed before the wait is dropped
  selectGroup(p.ports, b.card1Base, kSelectDigital);
  for (;;) {
    const uint8_t low = p.ports.portRead(digital);
    const uint8_t high = p.ports.portRead(static_cast<uint16_t>(digital + 1));
    if (static_cast<uint16_t>(low | high << 8) & mask) return kWaitNone;
    if (const BoardWaitOutcome outcome = pollWaitKey(p); outcome != kWaitNone) return outcome;
  }
}

void clearPointTotals(BoardState& b) { b.pointTotals.fill(0); }

int fastScanLateGaps(const BoardState& b, int count) { return lateGaps(b, count); }

int32_t readPointTotal(const BoardState& b, int index) {
  if (index < 0 || index >= kFastScanPoints) return 0;
  return b.pointTotals[index];
}

int32_t readLastScanValue(const BoardState& b, int index) {
  if (index < 0 || index >= kFastScanPoints) return 0;
  return (b.rawSamples[index] & 0x0FFF) - 0x800;
}

// ---- Waits between scans --------------------------------------------------------------------

BoardWaitOutcome waitSeconds(Platform& p, int seconds, bool naps) {
  if (seconds <= 0) return kWaitNone;
  p.keys.poll(KeyWait::kDiscard);  // a key typed before the wait is dropped
  BoardWaitOutcome outcome = kWaitNone;
  const float t0 = static_cast<float>(p.clock.secondsSinceMidnight());
  float t = t0;
  while (t - t0 < static_cast<float>(seconds) && outcome == kWaitNone) {
    t = static_cast<float>(p.clock.secondsSinceMidnight());
    if (t < t0) t += 86400.0f;  // midnight has passed
    outcome = pollWaitKey(p);
    if (naps) napInWait(p.clock);
  }
  return outcome;
}

BoardWaitOutcome waitForSpectrometer(Platform& p, BoardState& b, int spectrometerFamily,
                                     int& error) {
  error = kNoError;
  BoardWaitOutcome outcome = kWaitNone;
  if (b.comedi) {
    error = comediNeeds(p, *b.comedi, DaqSignal::kBusy);
    if (!error && spectrometerFamily == kBruker)
      error = comediNeeds(p, *b.comedi, DaqSignal::kScanControl);
    if (error) return kWaitAbort;
  }
  // The busy line; on the old card the first read selects the digital group.
  auto busyLine = [&](bool select) {
    if (b.comedi) return comediBusy(p, *b.comedi);
    return ((select ? selectAndReadLines(p.ports, b) : readLines(p.ports, b)) & kBusyLine) != 0;
  };
  bool busy = busyLine(true);
  p.keys.poll(KeyWait::kDiscard);  // a key typed before the wait is dropped

  if (busy) {
    ClearLine(p, 3);
    printText(p.screen, "Waiting for spectrometer to finish current scan");
    if (spectrometerFamily == kBruker) printText(p.screen, " or be put in REMOTE");
    printLineEnd(p.screen);
    LineWait scan{p.clock, b.spectrometerLimitNs};
    while (busy && outcome == kWaitNone) {
      outcome = pollWaitKey(p);
      if (b.restInPoints) napInWait(p.clock);
      busy = busyLine(false);
      if (busy && scan.expired()) error = kDeviceTimeout;
      if (error) break;
    }
  }
  if (outcome == kWaitNone && !error) {
    ClearLine(p, 3);
    printText(p.screen, "Spectrometer returning to start new scan");
    LineWait start{p.clock, b.spectrometerLimitNs};
    while (!busy && outcome == kWaitNone) {
      outcome = pollWaitKey(p);
      if (b.restInPoints) napInWait(p.clock);
      busy = busyLine(false);
      if (!busy && start.expired()) error = kDeviceTimeout;
      if (error) break;
    }
  }
  if (error) return kWaitAbort;  // the caller reports the time-out
  if (outcome == kWaitNone) b.scanSeenNs = p.clock.elapsedNs();
  if (outcome == kWaitAbort) {
    clearTextWindow(p.screen);
    printText(p.screen, "CTRL-X pressed while waiting for scan to start");
  }
  return outcome;
}

// ---- Start-up --------------------------------------------------------------------------------

void boardStartup(Platform& p, BoardState& b, int spectrometerFamily) {
  if (spectrometerFamily == kBruker) setScanControl(p, b, 1);
  setAnalogOutput(p, b, 1, 0, 0.0f);
  setAnalogOutput(p, b, 1, 1, 0.0f);
  setAnalogOutput(p, b, 2, 0, 0.0f);
  setAnalogOutput(p, b, 2, 1, 0.0f);
}

}  // namespace tavi
