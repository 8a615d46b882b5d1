#include "simulator/simulated_daq.h"

#include <algorithm>
#include <cmath>

#include "platform/clock/clock.h"

namespace tavi {
namespace {

enum Subdevice { kInput = 0, kOutput = 1, kDigitalIn = 2, kDigitalOut = 3, kCounter = 4 };
constexpr uint32_t kMaxData = 65535;
const std::vector<DaqRange> kInputRanges = {{-10, 10, 0},     {-5, 5, 0},         {-2.5, 2.5, 0},
                                            {-1.25, 1.25, 0}, {-0.625, 0.625, 0}, {0, 10, 0},
                                            {0, 5, 0},        {0, 2.5, 0},        {0, 1.25, 0}};
const std::vector<DaqRange> kOutputRanges = {{0, 5, 0}, {0, 10, 0}, {-5, 5, 0}, {-10, 10, 0}};

double voltsOf(uint32_t raw, const DaqRange& r) {
  return r.min + (r.max - r.min) * static_cast<double>(raw) / kMaxData;
}

uint32_t rawOf(double volts, const DaqRange& r) {
  const double raw = std::nearbyint((volts - r.min) / (r.max - r.min) * kMaxData);
  if (!(raw > 0)) return 0;
  return raw >= kMaxData ? kMaxData : static_cast<uint32_t>(raw);
}

bool validRange(const std::vector<DaqRange>& ranges, int range) {
  return range >= 0 && range < static_cast<int>(ranges.size());
}

}  // namespace

SimulatedDaq::SimulatedDaq(Clock& c, const SpectrometerSettings& settings)
    : clock(c), spectrometer(settings) {
  divider.mode = 3;
  divider.count = 10;
  divider.loaded = true;
}

DaqSubdevice SimulatedDaq::subdevice(int index) {
  switch (index) {
    case kInput:
      return {kDaqAnalogInput, commands ? kDaqCanReadCommands : 0, 16, kMaxData, kInputRanges};
    case kOutput:
      return {kDaqAnalogOutput, kDaqCanWriteCommands, 2, kMaxData, kOutputRanges};
    case kDigitalIn:
      return {kDaqDigitalInput, 0, 16, 1, {{0, 5, 0}}};
    case kDigitalOut:
      return {kDaqDigitalOutput, 0, 16, 1, {{0, 5, 0}}};
    case kCounter:
      return {kDaqCounter, 0, 1, 65535, {}};
    default:
      return {};
  }
}

double SimulatedDaq::sweepCode(int64_t now_ns) const {
  uint32_t raw = output_raw[1];
  // The last change at or before the moment.
  const auto later = std::upper_bound(
      sweep_history.begin(), sweep_history.end(), now_ns,
      [](int64_t t, const std::pair<int64_t, uint32_t>& change) { return t < change.first; });
  if (later != sweep_history.begin()) raw = std::prev(later)->second;
  if (!waveform.empty() && waveform_channel == 1) {
    // Output sample j is written right after input sample j, on the same tick.
    const int64_t since = now_ns - timed_start_ns;
    int64_t done = since <= 0 ? 0 : (since + timed_period_ns - 1) / timed_period_ns - 1;
    done = std::clamp<int64_t>(done, 0, static_cast<int64_t>(waveform.size()));
    if (done > 0) raw = waveform[static_cast<size_t>(done - 1)];
  }
  return 2048.0 + voltsOf(raw, kOutputRanges[static_cast<size_t>(output_range[1])]) * 204.8;
}

double SimulatedDaq::field(int64_t now_ns) const {
  const double code = std::clamp(std::nearbyint(sweepCode(now_ns)), 0.0, 4095.0);
  return fieldAt(spectrometer, now_ns, static_cast<uint16_t>(code));
}

double SimulatedDaq::inputVolts(int channel, int64_t now_ns) {
  if (channel != 0) return 0.0;
  return detectorVolts(spectrometer, field(now_ns), now_ns);
}

bool SimulatedDaq::dataRead(const DaqChannel& c, uint32_t& raw) {
  ++calls_;
  clock.chargeBusHold(conversion_time_ns);
  if (c.subdevice != kInput || c.channel < 0 || c.channel >= 16 ||
      !validRange(kInputRanges, c.range)) {
    error = "Invalid argument";
    return false;
  }
  if (timed) {
    error = "Device or resource busy";
    return false;
  }
  raw = rawOf(inputVolts(c.channel, clock.elapsedNs()), kInputRanges[static_cast<size_t>(c.range)]);
  return true;
}

bool SimulatedDaq::dataWrite(const DaqChannel& c, uint32_t raw) {
  ++calls_;
  clock.chargePortAccess();
  if (c.subdevice != kOutput || c.channel < 0 || c.channel > 1 ||
      !validRange(kOutputRanges, c.range) || raw > kMaxData) {
    error = "Invalid argument";
    return false;
  }
  const int64_t now = clock.elapsedNs();
  if (c.channel == 1) {
    if (!timed) sweep_history.clear();  // no sample of the past is left to be read
    sweep_history.emplace_back(now, raw);
  }
  output_raw[static_cast<size_t>(c.channel)] = raw;
  output_range[static_cast<size_t>(c.channel)] = c.range;
  outputChanged(now);
  return true;
}

void SimulatedDaq::outputChanged(int64_t now) {
  const DaqRange& pen = kOutputRanges[static_cast<size_t>(output_range[0])];
  float x = static_cast<float>((sweepCode(now) - 2048.0) * 10.0 / 2048.0);
  if (spectrometerPhase(spectrometer, now).kind == SpectrometerPhase::kVarianScan) {
    const SpectrometerSettings& s = spectrometer.settings;
    x = static_cast<float>((field(now) - s.center_field_g) / (s.sweep_width_g / 2.0) * 10.0);
  }
  recorderMoveTo(recorder, now, x, static_cast<float>(voltsOf(output_raw[0], pen)));
}

bool SimulatedDaq::dioConfig(const DaqChannel&, bool) {
  ++calls_;
  clock.chargePortAccess();
  error = "Invalid argument";  // the lines of this card have fixed directions
  return false;
}

bool SimulatedDaq::dioRead(const DaqChannel& c, bool& level) {
  const uint64_t call = ++calls_;
  clock.chargePortAccess();
  const int64_t now = clock.elapsedNs();
  if (c.subdevice != kDigitalIn || c.channel < 0 || c.channel >= 16) {
    error = "Invalid argument";
    return false;
  }
  const SpectrometerPhase phase = spectrometerPhase(spectrometer, now);
  switch (c.channel) {
    case 0:
      // The operator at the console sees the program wait for a scan: busy read over and over
      // with nothing between.
      if (call == busy_read_call_ + 1)
        programAwaitsScan(spectrometer, busy_polls_since_ns_, now);
      else
        busy_polls_since_ns_ = now;
      busy_read_call_ = call;
      level = spectrometerBusy(spectrometer, now);
      return true;
    case 1: {
      int64_t edges = 0, anchor = 0;
      level = brukerPointClock(spectrometer, now, &edges, &anchor);
      return true;
    }
    case 3:
      level = true;  // the gate holds the square wave high between scans
      if (phase.kind == SpectrometerPhase::kVarianScan && divider.loaded)
        level = counterOutputAfter(divider, varianSweepPulses(spectrometer, phase, now));
      return true;
    case 5:
      level = gMarkerHigh(spectrometer, field(now));
      return true;
    case 6:
      level = fieldMarkerHigh(spectrometer, field(now));
      return true;
    default:
      level = false;
      return true;
  }
}

bool SimulatedDaq::dioWrite(const DaqChannel& c, bool level) {
  ++calls_;
  clock.chargePortAccess();
  if (c.subdevice != kDigitalOut || c.channel < 0 || c.channel >= 16) {
    error = "Invalid argument";
    return false;
  }
  const uint16_t bit = static_cast<uint16_t>(1u << c.channel);
  const bool was = digital_outputs & bit;
  digital_outputs = static_cast<uint16_t>(level ? digital_outputs | bit : digital_outputs & ~bit);
  if (c.channel == 0 && was != level) scanControlChanged(spectrometer, level, clock.elapsedNs());
  return true;
}

bool SimulatedDaq::counterLoad(const DaqChannel& c, uint32_t count) {
  ++calls_;
  clock.chargePortAccess();
  if (c.subdevice != kCounter || c.channel != 0 || count == 0 || count > 65536) {
    error = "Invalid argument";
    return false;
  }
  divider.mode = 3;
  divider.count = count;
  divider.loaded = true;
  divider.load_ns = clock.elapsedNs();
  sweepDividerLoaded(spectrometer, divider.load_ns);
  return true;
}

bool SimulatedDaq::counterStop(const DaqChannel& c) {
  ++calls_;
  clock.chargePortAccess();
  if (c.subdevice != kCounter) {
    error = "Invalid argument";
    return false;
  }
  pointClockLoaded(spectrometer);
  return true;
}

bool SimulatedDaq::startTimedInput(const DaqChannel& c, int64_t& period_ns, uint32_t count) {
  ++calls_;
  clock.chargePortAccess();
  if (!commands || c.subdevice != kInput || !validRange(kInputRanges, c.range) ||
      period_ns < 1000) {
    error = commands ? "Invalid argument" : "Operation not supported";
    return false;
  }
  cancelTimedInput();
  timed = true;
  timed_channel = c;
  timed_start_ns = clock.elapsedNs();
  sweep_history.assign(1, {timed_start_ns, output_raw[1]});
  timed_period_ns = period_ns;
  timed_count = count;
  timed_read = 0;
  return true;
}

bool SimulatedDaq::startTimedScan(const DaqChannel& in, const DaqChannel& out,
                                  const uint32_t* outRaw, int64_t& period_ns, uint32_t count) {
  if (out.subdevice != kOutput || out.channel < 0 || out.channel > 1 ||
      !validRange(kOutputRanges, out.range) || count == 0) {
    error = "Invalid argument";
    return false;
  }
  if (!startTimedInput(in, period_ns, count)) return false;
  waveform.assign(outRaw, outRaw + count);
  waveform_channel = out.channel;
  output_range[static_cast<size_t>(out.channel)] = out.range;
  return true;
}

bool SimulatedDaq::startExternalInput(const DaqChannel& c, DaqExternalStart start, int trigger,
                                      int perEdge, int64_t& convert_ns) {
  ++calls_;
  clock.chargePortAccess();
  if (!commands || c.subdevice != kInput || !validRange(kInputRanges, c.range) || trigger < 0 ||
      trigger > 1 || perEdge < 1 ||
      (start == DaqExternalStart::kScanBegin && convert_ns < 1000)) {
    error = commands ? "Invalid argument" : "Operation not supported";
    return false;
  }
  cancelTimedInput();
  timed = external = true;
  timed_channel = c;
  timed_start_ns = clock.elapsedNs();
  timed_count = 0;
  timed_read = 0;
  sweep_history.assign(1, {timed_start_ns, output_raw[1]});
  external_trigger = trigger;
  external_per_edge = start == DaqExternalStart::kConvert ? 1 : perEdge;
  external_convert_ns = start == DaqExternalStart::kConvert ? 0 : convert_ns;
  external_edge_ns = -1;
  return true;
}

bool SimulatedDaq::triggerLevel(int trigger, int64_t at) {
  if (trigger == 0) return brukerPointClock(spectrometer, at, nullptr, nullptr);
  const SpectrometerPhase phase = spectrometerPhase(spectrometer, at);
  if (phase.kind != SpectrometerPhase::kVarianScan || !divider.loaded) return true;
  return counterOutputAfter(divider, varianSweepPulses(spectrometer, phase, at));
}

// The first rising edge of the trigger input after a moment, looked for in steps of 2 us over
// at most ten seconds (-1: none).
int64_t SimulatedDaq::nextRisingEdge(int64_t after) {
  constexpr int64_t kStep = 2'000, kLongest = 10'000'000'000;
  bool was = triggerLevel(external_trigger, after);
  for (int64_t t = after + kStep; t <= after + kLongest; t += kStep) {
    const bool level = triggerLevel(external_trigger, t);
    if (level && !was) return t;
    was = level;
  }
  return -1;
}

bool SimulatedDaq::readTimedInput(uint32_t* raw, int n) {
  ++calls_;
  if (!timed) {
    error = "Invalid argument";
    return false;
  }
  const DaqRange& range = kInputRanges[static_cast<size_t>(timed_channel.range)];
  if (external) {
    // Conversion m of an edge at edge + m * convert_ns; the card holds them until read, so a
    // read late by any time still gets them as taken.
    for (int k = 0; k < n; ++k) {
      const int m = static_cast<int>(timed_read % static_cast<uint32_t>(external_per_edge));
      if (m == 0) {
        external_edge_ns =
            nextRisingEdge(external_edge_ns < 0 ? timed_start_ns : external_edge_ns);
        if (external_edge_ns < 0) {
          error = "no edge on the external trigger input";
          return false;
        }
      }
      const int64_t at = external_edge_ns + m * external_convert_ns;
      waitUntilNs(clock, at);
      raw[k] = rawOf(inputVolts(timed_channel.channel, at), range);
      ++timed_read;
    }
    return true;
  }
  for (int k = 0; k < n; ++k) {
    if (timed_count && timed_read >= timed_count) {
      error = "the command has ended";
      return false;
    }
    const int64_t at = timed_start_ns + static_cast<int64_t>(timed_read + 1) * timed_period_ns;
    waitUntilNs(clock, at);
    raw[k] = rawOf(inputVolts(timed_channel.channel, at), range);
    ++timed_read;
    // Changes before the one in force at this sample are of no further use.
    while (sweep_history.size() > 1 && sweep_history[1].first <= at)
      sweep_history.erase(sweep_history.begin());
  }
  return true;
}

int SimulatedDaq::timedInputBacklog() {
  if (!timed) return 0;
  if (external) {
    // Taken: every conversion of the edges up to now.
    int64_t taken = 0;
    const uint32_t per = static_cast<uint32_t>(external_per_edge);
    int64_t edge = external_edge_ns;
    uint32_t into = timed_read % per;  // conversions of the current edge already read
    if (edge < 0 || into == 0) {
      edge = nextRisingEdge(edge < 0 ? timed_start_ns : edge);
      into = 0;
    }
    const int64_t now = clock.elapsedNs();
    while (edge >= 0 && edge <= now && taken < 65536) {
      for (uint32_t m = into; m < per && edge + m * external_convert_ns <= now; ++m) ++taken;
      into = 0;
      edge = nextRisingEdge(edge);
    }
    return static_cast<int>(taken);
  }
  int64_t taken = (clock.elapsedNs() - timed_start_ns) / timed_period_ns;
  if (timed_count) taken = std::min<int64_t>(taken, timed_count);
  return static_cast<int>(std::max<int64_t>(taken - timed_read, 0));
}

void SimulatedDaq::cancelTimedInput() {
  ++calls_;
  if (!waveform.empty()) {
    // The output keeps the last sample the waveform wrote.
    const double volts = (sweepCode(clock.elapsedNs()) - 2048.0) / 204.8;
    output_raw[static_cast<size_t>(waveform_channel)] = rawOf(
        volts,
        kOutputRanges[static_cast<size_t>(output_range[static_cast<size_t>(waveform_channel)])]);
    waveform.clear();
  }
  timed = external = false;
}

}  // namespace tavi
