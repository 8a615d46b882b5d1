#include "board/comedi_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "board/cpu_affinity.h"
#include "board/line_wait.h"
#include "platform/clock/clock.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

using board_detail::endsPoint;
using board_detail::kAbortKey;
using board_detail::kPauseKey;
using board_detail::LineWait;
using board_detail::lookAtKeys;

constexpr uint16_t kSampleCap = 65535;  // as on the old card, an average stops growing here

// What kind of subdevice each signal needs.
bool fitsSignal(DaqSignal s, int type) {
  switch (s) {
    case DaqSignal::kSignal:
      return type == kDaqAnalogInput;
    case DaqSignal::kPen:
    case DaqSignal::kSweep:
      return type == kDaqAnalogOutput;
    case DaqSignal::kScanControl:
    case DaqSignal::kTrigger:
      return type == kDaqDigitalOutput || type == kDaqDigitalIo;
    case DaqSignal::kSweepDivider:
      return type == kDaqCounter;
    default:
      return type == kDaqDigitalInput || type == kDaqDigitalIo;
  }
}

const char* kindOfSignal(DaqSignal s) {
  switch (s) {
    case DaqSignal::kSignal:
      return "an analogue input";
    case DaqSignal::kPen:
    case DaqSignal::kSweep:
      return "an analogue output";
    case DaqSignal::kScanControl:
    case DaqSignal::kTrigger:
      return "a digital output";
    case DaqSignal::kSweepDivider:
      return "a counter";
    default:
      return "a digital input";
  }
}

bool isOutput(DaqSignal s) { return s == DaqSignal::kScanControl || s == DaqSignal::kTrigger; }

bool readLine(ComediCard& c, DaqSignal s) {
  const ComediLine& l = c.line(s);
  bool level = false;
  if (l.device) l.device->dioRead(l.channel, level);
  return level;
}

void writeLine(ComediCard& c, DaqSignal s, bool level) {
  const ComediLine& l = c.line(s);
  if (l.device) l.device->dioWrite(l.channel, level);
}

// The old card's code on an analogue output (0 pen, 1 sweep).
void writeCode(ComediCard& c, DaqSignal s, uint16_t code) {
  const ComediLine& l = c.line(s);
  if (!l.device) return;
  const double volts = (static_cast<double>(code) - 2048.0) * 10.0 / 2048.0;
  l.device->dataWrite(l.channel, daqRaw(volts, l.maxdata, l.range));
}

bool sampleVolts(ComediCard& c, double& volts) {
  const ComediLine& l = c.line(DaqSignal::kSignal);
  uint32_t raw = 0;
  if (!l.device->dataRead(l.channel, raw)) return false;
  volts = daqVolts(raw, l.maxdata, l.range);
  return true;
}

int64_t periodNs(const BoardState& b) { return b.pointClockPeriodUs * 1000; }

// The timed input of the slow scan's points: a sample every timedSampleNs or so, a whole
// number of them a point, so that the point is exactly the programmed period of the card's clock.
bool startPointInput(ComediCard& c, const BoardState& b, Clock& clock) {
  const int64_t period = periodNs(b);
  const int64_t per_point =
      std::clamp<int64_t>(period / std::max<int64_t>(c.timedSampleNs, 1), 2, kSampleCap);
  int64_t sample_ns = period / per_point;
  const ComediLine& l = c.line(DaqSignal::kSignal);
  if (!l.device->startTimedInput(l.channel, sample_ns, 0)) return false;
  c.samplesPerPoint = static_cast<int>(per_point);
  c.timedPeriodNs = sample_ns;
  c.timedStartNs = clock.elapsedNs();
  c.timedPoints = 0;
  c.timedRunning = true;
  return true;
}

void stopPointInput(ComediCard& c) {
  if (!c.timedRunning && !c.externalRunning) return;
  c.line(DaqSignal::kSignal).device->cancelTimedInput();
  c.timedRunning = c.externalRunning = false;
}


// Reads a key once the point has lasted long enough; true when it ends the point.
bool pointEndedByKey(PointKeys* keys, Clock& clock) {
  if (!keys) return false;
  const int64_t now = clock.elapsedNs();
  if (keys->startNs < 0) {
    keys->startNs = now;
    keys->nextLookNs = now + kPointKeysAfterNs;
  }
  return now >= keys->nextLookNs && lookAtKeys(*keys, now);
}

// One point on the card's clock: samplesPerPoint samples of the running timed input, read in
// pieces of at most about 20 ms so that a long point still sees the keyboard.
enum class PointEnd { kDone, kFailed, kKey };
PointEnd timedPoint(ComediCard& c, Clock& clock, double& sum, uint16_t& count, PointKeys* keys) {
  const ComediLine& l = c.line(DaqSignal::kSignal);
  const int piece = static_cast<int>(
      std::clamp<int64_t>(kPointKeysEveryNs / std::max<int64_t>(c.timedPeriodNs, 1), 1, 4096));
  c.buffer.resize(static_cast<size_t>(piece));
  for (int left = c.samplesPerPoint; left > 0;) {
    const int n = std::min(left, piece);
    if (!l.device->readTimedInput(c.buffer.data(), n)) return PointEnd::kFailed;
    for (int k = 0; k < n; ++k) {
      sum += daqVolts(c.buffer[static_cast<size_t>(k)], l.maxdata, l.range);
      ++count;
    }
    left -= n;
    if (left > 0 && pointEndedByKey(keys, clock)) return PointEnd::kKey;
  }
  ++c.timedPoints;
  return PointEnd::kDone;
}

// One point on the host's clock: samples until the next edge of a square wave of the programmed
// period that started at programPointClock, and at least two.
PointEnd hostPoint(ComediCard& c, const BoardState& b, Clock& clock, double& sum, uint16_t& count,
                   int64_t& edge, PointKeys* keys) {
  const int64_t period = std::max<int64_t>(periodNs(b), 1);
  const int64_t start = clock.elapsedNs();
  edge = c.clockOriginNs + ((start - c.clockOriginNs) / period + 1) * period;
  // The edge is the host's own: rest up to it whatever the caller expected.
  board_detail::PointRest rest{clock, b.restInPoints, edge, period};
  for (;;) {
    double v = 0;
    if (rest.sampleDue()) {
      if (!sampleVolts(c, v)) return PointEnd::kFailed;
      if (count < kSampleCap) {
        sum += v;
        ++count;
      }
    }
    if (count >= 2 && clock.elapsedNs() >= edge) return PointEnd::kDone;
    if (pointEndedByKey(keys, clock)) return PointEnd::kKey;
    rest();
  }
}

// A point clocked by the spectrometer on a wired line: the rest of the high phase, then the low
// phase up to the rising edge, as the old card's average.
PointEnd linePoint(ComediCard& c, const BoardState& b, Clock& clock, DaqSignal clockLine,
                   double& sum, uint16_t& count, PointKeys* keys) {
  auto add = [&]() {
    double v = 0;
    if (!sampleVolts(c, v)) return false;
    if (count < kSampleCap) {
      sum += v;
      ++count;
    }
    return true;
  };
  board_detail::PointRest rest{clock, b};
  LineWait high{clock, b.stallLimitNs, keys};
  for (;;) {
    if (rest.sampleDue() && !add()) return PointEnd::kFailed;
    if (!readLine(c, clockLine)) break;
    if (high.expired()) return keys && endsPoint(*keys) ? PointEnd::kKey : PointEnd::kFailed;
    rest();
  }
  LineWait low{clock, b.stallLimitNs, keys};
  for (;;) {
    if (rest.sampleDue() && !add()) return PointEnd::kFailed;
    if (readLine(c, clockLine)) break;
    if (low.expired()) return keys && endsPoint(*keys) ? PointEnd::kKey : PointEnd::kFailed;
    rest();
  }
  return PointEnd::kDone;
}

// A point the spectrometer's clock started on the card: the conversions of its closing edge,
// read once the card has them. The first point of a scan starts the command.
PointEnd externalPoint(ComediCard& c, double& sum, uint16_t& count, std::string& why) {
  const ComediLine& l = c.line(DaqSignal::kSignal);
  const bool burst = c.pointClockStart.start == DaqExternalStart::kScanBegin;
  const int per_edge = burst ? std::clamp(c.externalBurst, 1, 64) : 1;
  if (!c.externalRunning) {
    int64_t convert_ns = c.timedSampleNs;
    if (!l.device->startExternalInput(l.channel, c.pointClockStart.start, c.pointClockStart.trigger,
                                      per_edge, convert_ns)) {
      why = l.device->lastError();
      return PointEnd::kFailed;
    }
    c.externalRunning = true;
  }
  c.buffer.resize(static_cast<size_t>(per_edge));
  if (!l.device->readTimedInput(c.buffer.data(), per_edge)) {
    why = l.device->lastError();
    return PointEnd::kFailed;
  }
  for (int k = 0; k < per_edge; ++k) {
    sum += daqVolts(c.buffer[static_cast<size_t>(k)], l.maxdata, l.range);
    ++count;
  }
  return PointEnd::kDone;
}

}  // namespace

bool connectComediCard(ComediCard& card, const DaqWiring& wiring, const DaqOpener& open,
                       std::string& error) {
  std::map<std::string, DaqDevice*> devices;
  card.pointClockStart = wiring.pointClockStart;
  for (int i = 0; i < kDaqSignals; ++i) {
    const auto s = static_cast<DaqSignal>(i);
    const WiredChannel& w = wiring[s];
    ComediLine& l = card.lines[static_cast<size_t>(i)];
    l = {};
    if (!w.wired) continue;
    const std::string name = std::string("[") + daqSignalName(s) + "]";
    DaqDevice*& device = devices[w.device];
    if (!device) {
      std::string reason;
      device = open(w.device, reason);
      if (!device) {
        error = "cannot open " + w.device + " for " + name + ": " + reason;
        return false;
      }
    }
    const DaqChannel& ch = w.channel;
    if (ch.subdevice >= device->subdeviceCount()) {
      error = name + ": " + w.device + " has no subdevice " + std::to_string(ch.subdevice);
      return false;
    }
    const DaqSubdevice sub = device->subdevice(ch.subdevice);
    if (!fitsSignal(s, sub.type)) {
      error = name + " wants " + kindOfSignal(s) + ", and subdevice " +
              std::to_string(ch.subdevice) + " of " + w.device + " is none";
      return false;
    }
    if (ch.channel >= sub.channels) {
      error = name + ": subdevice " + std::to_string(ch.subdevice) + " has " +
              std::to_string(sub.channels) + " channels, no channel " + std::to_string(ch.channel);
      return false;
    }
    const bool analogue = sub.type == kDaqAnalogInput || sub.type == kDaqAnalogOutput;
    if (analogue && (ch.range >= static_cast<int>(sub.ranges.size()) || sub.maxdata == 0 ||
                     sub.ranges[static_cast<size_t>(ch.range)].max <=
                         sub.ranges[static_cast<size_t>(ch.range)].min)) {
      error = name + ": subdevice " + std::to_string(ch.subdevice) + " has no range " +
              std::to_string(ch.range);
      return false;
    }
    if (sub.type == kDaqDigitalIo && !device->dioConfig(ch, isOutput(s))) {
      error = name + ": cannot set the line's direction: " + device->lastError();
      return false;
    }
    l.device = device;
    l.channel = ch;
    l.maxdata = sub.maxdata;
    if (analogue) l.range = sub.ranges[static_cast<size_t>(ch.range)];
    if (s == DaqSignal::kSignal) card.hardwareTimed = (sub.flags & kDaqCanReadCommands) != 0;
    if (s == DaqSignal::kSignal && wiring.pointClockStart.wired && !card.hardwareTimed) {
      error = name + ": point_clock_start needs an analogue input that takes commands, and "
              "subdevice " + std::to_string(ch.subdevice) + " of " + w.device + " takes none";
      return false;
    }
    if (s == DaqSignal::kSweep) card.rampTimed = (sub.flags & kDaqCanWriteCommands) != 0;
  }
  return true;
}

// ---- Scale ---------------------------------------------------------------------------------

double daqVolts(uint32_t raw, uint32_t maxdata, const DaqRange& range) {
  return range.min +
         (range.max - range.min) * static_cast<double>(raw) / static_cast<double>(maxdata);
}

uint32_t daqRaw(double volts, uint32_t maxdata, const DaqRange& range) {
  const double raw =
      std::nearbyint((volts - range.min) / (range.max - range.min) * static_cast<double>(maxdata));
  if (!(raw > 0)) return 0;
  return raw >= maxdata ? maxdata : static_cast<uint32_t>(raw);
}

uint16_t oldCardCode(double volts) {
  const double code = std::nearbyint(2048.0 + volts * 204.8);
  if (!(code > 0)) return 0;
  return code >= 4095 ? 4095 : static_cast<uint16_t>(code);
}

// ---- Refusals --------------------------------------------------------------------------------

std::string comediMissing(ComediCard& c, Platform& p, DaqSignal signal) {
  const std::string text = std::string("The wiring names no [") + daqSignalName(signal) + "], " +
                           daqSignalMeaning(signal);
  showMessage(p, text);
  bool& told = c.refusalTold[static_cast<size_t>(signal)];
  if (!told) std::fprintf(stderr, "tavi: %s\n", text.c_str());
  told = true;
  return text;
}

int comediNeeds(Platform& p, ComediCard& c, DaqSignal signal) {
  if (c.wired(signal)) return kNoError;
  const std::string text = comediMissing(c, p, signal);
  ClearLine(p, 2);
  printText(p.screen, text);
  printLineEnd(p.screen);
  return kDeviceUnavailable;
}

// ---- Outputs and lines -----------------------------------------------------------------------

void comediSetAnalogOutput(Platform& p, ComediCard& c, int card, int channel, float volts) {
  // Only card 1's outputs have a meaning to the system; card 2's are only ever set to 0 V.
  if (card != 1) return;
  // The sweep set outside a point (parked at a scan's end, or moved by the operator): the
  // points of the card's clock start afresh at the next point, with no samples of the time
  // between.
  if (channel == 1) stopPointInput(c);
  const DaqSignal output = channel == 0 ? DaqSignal::kPen : DaqSignal::kSweep;
  if (!c.wired(output)) comediMissing(c, p, output);  // said, as the caller has no error
  writeCode(c, output, analogOutputCode(volts));
}

void comediWriteDigitalOutputs(Platform& p, ComediCard& c, const BoardState& b) {
  if (!c.wired(DaqSignal::kScanControl)) comediMissing(c, p, DaqSignal::kScanControl);
  writeLine(c, DaqSignal::kScanControl, b.digitalOutputWord & 0x0001);
}

uint8_t comediReadDigitalInputs(Platform& p, ComediCard& c, const BoardState& b) {
  uint8_t lines = 0;
  if (readLine(c, DaqSignal::kBusy)) lines |= 0x01;
  if (readLine(c, DaqSignal::kPointClock)) lines |= 0x02;
  if (readLine(c, DaqSignal::kSweepClock)) lines |= 0x08;
  // The timer's square wave, as the host keeps it.
  const int64_t period = periodNs(b);
  if (period > 0 && ((p.clock.elapsedNs() - c.clockOriginNs) % period) * 2 < period) lines |= 0x10;
  if (readLine(c, DaqSignal::kGMarker)) lines |= 0x20;
  if (readLine(c, DaqSignal::kFieldMarker)) lines |= 0x40;
  return lines;
}

bool comediBusy(Platform&, ComediCard& c) { return readLine(c, DaqSignal::kBusy); }

void comediResetConverter(ComediCard& c) { stopPointInput(c); }

void comediProgramPointClock(Platform& p, ComediCard& c) {
  stopPointInput(c);
  c.clockOriginNs = p.clock.elapsedNs();
  // The timer takes over from the spectrometer's sweep clock, as reloading the old card's
  // counters 0 and 1 did.
  const ComediLine& divider = c.line(DaqSignal::kSweepDivider);
  if (divider.device) divider.device->counterStop(divider.channel);
}

void comediProgramSweepDivider(ComediCard& c, uint16_t count2) {
  const ComediLine& divider = c.line(DaqSignal::kSweepDivider);
  if (divider.device) divider.device->counterLoad(divider.channel, count2 ? count2 : 65536u);
}

void comediPulseTrigger(Platform& p, ComediCard& c, BoardState& b) {
  if (!c.wired(DaqSignal::kTrigger)) comediMissing(c, p, DaqSignal::kTrigger);
  b.fastScanOutputWord |= 0x0010;
  writeLine(c, DaqSignal::kTrigger, true);
  b.fastScanOutputWord &= static_cast<uint16_t>(~0x0010);
  writeLine(c, DaqSignal::kTrigger, false);
}

// ---- Averaged conversion ---------------------------------------------------------------------

int16_t comediAveragedConversion(Platform& p, ComediCard& c, BoardState& b, int flags,
                                 int sweepCode, int16_t& average, int16_t& gMarker,
                                 int16_t& fieldMarker, int& error, PointKeys* keys) {
  const bool timerClock = !(flags & 6);
  const bool echo = flags & 1;
  const bool sweeps = (echo && (flags & 2)) || timerClock;
  const DaqSignal clockLine = (flags & 2) ? DaqSignal::kPointClock : DaqSignal::kSweepClock;
  // What this point needs, in the order the refusal names it; no allocation inside a scan.
  std::array<DaqSignal, 7> needed{};
  size_t count_needed = 0;
  auto need = [&](bool when, DaqSignal s) {
    if (when) needed[count_needed++] = s;
  };
  need(true, DaqSignal::kSignal);
  need(echo, DaqSignal::kPen);
  need(sweeps, DaqSignal::kSweep);
  const bool onCard = !timerClock && c.pointClockStart.wired;
  need(!timerClock && !onCard, clockLine);
  need(!timerClock && !(flags & 2), DaqSignal::kSweepDivider);
  need(flags & 8, DaqSignal::kGMarker);
  need(flags & 16, DaqSignal::kFieldMarker);
  for (size_t i = 0; i < count_needed; ++i) {
    error = comediNeeds(p, c, needed[i]);
    if (error) {
      stopPointInput(c);
      return kConversionAborted;
    }
  }
  if (keys) {
    keys->source = &p.keys;
    keys->key = {};
    keys->startNs = -1;
  }

  double sum = 0;
  uint16_t count = 0;
  PointEnd end = PointEnd::kDone;
  if (!(timerClock && c.hardwareTimed) && !onCard) stopPointInput(c);
  // Held up by more than a quarter of a point, the program would average samples taken before
  // it stepped the sweep: the points start afresh from now, and the gap shows as a late point.
  if (c.timedRunning &&
      c.line(DaqSignal::kSignal).device->timedInputBacklog() >= c.samplesPerPoint / 4 + 1)
    stopPointInput(c);
  if (timerClock && c.hardwareTimed) {
    if (!c.timedRunning && !startPointInput(c, b, p.clock)) end = PointEnd::kFailed;
    if (end == PointEnd::kDone) end = timedPoint(c, p.clock, sum, count, keys);
    b.lastEdgeNs = c.timedStartNs + c.timedPoints * c.samplesPerPoint * c.timedPeriodNs;
  } else if (timerClock) {
    int64_t edge = 0;
    end = hostPoint(c, b, p.clock, sum, count, edge, keys);
    b.lastEdgeNs = edge;
  } else if (onCard) {
    std::string why;
    end = externalPoint(c, sum, count, why);
    if (end == PointEnd::kFailed && !c.externalTold) {
      std::fprintf(stderr, "tavi: the point clock cannot start the conversions: %s\n", why.c_str());
      c.externalTold = true;
    }
  } else {
    end = linePoint(c, b, p.clock, clockLine, sum, count, keys);
    b.lastEdgeNs = p.clock.elapsedNs();
  }
  b.pointsOnCard = onCard;
  b.lastSampleCount = count;
  if (end != PointEnd::kDone) {
    // The point chain of the card's clock starts afresh at the next point.
    stopPointInput(c);
    if (end == PointEnd::kFailed) {
      error = kDeviceTimeout;
      return kConversionAborted;
    }
    error = kNoError;
    return keys->key.code == kPauseKey ? kConversionPaused : kConversionAborted;
  }

  const uint16_t mean = oldCardCode(sum / count);
  average = static_cast<int16_t>(mean);
  error = kNoError;
  if (echo) writeCode(c, DaqSignal::kPen, mean);
  if (sweeps) writeCode(c, DaqSignal::kSweep, static_cast<uint16_t>(sweepCode));
  if (flags & 8) gMarker = readLine(c, DaqSignal::kGMarker) ? 0x800 : 0;
  if (flags & 16) fieldMarker = readLine(c, DaqSignal::kFieldMarker) ? 0x800 : 0;
  return 0;
}

// ---- Fast scan --------------------------------------------------------------------------------

int comediFastScan(Platform& p, ComediCard& c, BoardState& b, FastScanStart start, int count,
                   int& lateGaps) {
  lateGaps = 0;
  for (DaqSignal s : {DaqSignal::kSignal, DaqSignal::kSweep})
    if (const int refused = comediNeeds(p, c, s)) return refused;
  if (start == FastScanStart::kAfterTriggerPulse)
    if (const int refused = comediNeeds(p, c, DaqSignal::kTrigger)) return refused;
  stopPointInput(c);
  const ComediLine& in = c.line(DaqSignal::kSignal);
  const int64_t period = std::max<int64_t>(periodNs(b), 1);

  if (start == FastScanStart::kAfterTriggerPulse) comediPulseTrigger(p, c, b);
  b.sweepCode = 0;
  writeCode(c, DaqSignal::kSweep, b.sweepCode);
  // The ramp steps one point behind the samples: point k is measured while the sweep holds the
  // code of point k - 1, as on the old card, whose sample was the conversion started at the
  // point before. So a spectrum lies at the same fields on either card.
  const ComediLine& sweep = c.line(DaqSignal::kSweep);
  auto rampCode = [](int k) { return static_cast<uint16_t>(4 * k); };
  int error = kNoError;
  if (c.hardwareTimed && c.rampTimed && sweep.device == in.device) {
    // Samples and ramp both on the card's clock: nothing the host does can make a point late.
    c.buffer.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      const double volts = (static_cast<double>(rampCode(k)) - 2048.0) * 10.0 / 2048.0;
      c.buffer[static_cast<size_t>(k)] = daqRaw(volts, sweep.maxdata, sweep.range);
    }
    int64_t taken_ns = period;
    if (!in.device->startTimedScan(in.channel, sweep.channel, c.buffer.data(), taken_ns,
                                   static_cast<uint32_t>(count)))
      return kDeviceTimeout;
    const int64_t t0 = p.clock.elapsedNs();
    if (!in.device->readTimedInput(c.buffer.data(), count)) error = kDeviceTimeout;
    in.device->cancelTimedInput();
    if (error) return error;
    for (int k = 0; k < count; ++k) {
      b.rawSamples[k] =
          oldCardCode(daqVolts(c.buffer[static_cast<size_t>(k)], in.maxdata, in.range));
      b.edgeTimesNs[k] = t0 + (k + 1) * taken_ns;
    }
  } else if (c.hardwareTimed) {
    // The card's clock takes the samples; the host steps the ramp as each arrives. A step made
    // after the next sample was already taken is a late point.
    int64_t taken_ns = period;
    if (!in.device->startTimedInput(in.channel, taken_ns, static_cast<uint32_t>(count)))
      return kDeviceTimeout;
    const int64_t t0 = p.clock.elapsedNs();
    for (int k = 0; k < count && !error; ++k) {
      uint32_t raw = 0;
      if (!in.device->readTimedInput(&raw, 1)) {
        error = kDeviceTimeout;
        break;
      }
      b.rawSamples[k] = oldCardCode(daqVolts(raw, in.maxdata, in.range));
      b.edgeTimesNs[k] = t0 + (k + 1) * taken_ns;
      if (k + 1 < count && in.device->timedInputBacklog() > 0) ++lateGaps;
      writeCode(c, DaqSignal::kSweep, rampCode(k));
    }
    in.device->cancelTimedInput();
    if (error) return error;
  } else {
    // The host's clock: a point each period from the start, as real-time as the system allows,
    // on the fast scan's own CPU when one was given.
    CpuSection cpu = enterFastScanCpu(b.fastScanCpu, b.fastScanCpuNotice);
    RealTimeSection real_time;
    if (b.realTimeScans) real_time = enterRealTime(b.realTime);
    const int64_t t0 = p.clock.elapsedNs();
    for (int k = 0; k < count; ++k) {
      waitUntilNs(p.clock, t0 + (k + 1) * period);
      b.edgeTimesNs[k] = p.clock.elapsedNs();
      double v = 0;
      if (!sampleVolts(c, v)) {
        error = kDeviceTimeout;
        break;
      }
      b.rawSamples[k] = oldCardCode(v);
      writeCode(c, DaqSignal::kSweep, rampCode(k));
    }
    leaveRealTime(real_time, b.realTime);
    leaveFastScanCpu(cpu);
    if (error) return error;
    lateGaps = fastScanLateGaps(b, count);
  }
  b.sweepCode = rampCode(count);  // where the old card's ramp ends
  writeCode(c, DaqSignal::kSweep, b.sweepCode);
  return kNoError;
}

BoardWaitOutcome comediWaitForTriggerLine(Platform& p, ComediCard& c) {
  if (comediNeeds(p, c, DaqSignal::kSense)) return kWaitAbort;
  p.keys.poll(KeyWait::kDiscard);  // a key typed before the wait is dropped
  for (;;) {
    if (readLine(c, DaqSignal::kSense)) return kWaitNone;
    const KeyPress key = p.keys.poll(KeyWait::kBackground);
    if (key.kind != KeyPress::kCharacter) continue;
    if (key.code == kPauseKey) return kWaitPause;
    if (key.code == kAbortKey) return kWaitAbort;
  }
}

}  // namespace tavi
