#include "simulator/simulated_hardware.h"

#include <cmath>

#include "platform/clock/clock.h"

namespace tavi {
namespace {

// Registers by the top nibble of the offset from the card base (16-bit wrap-around).
enum Register : int {
  kConverterControl = 0x0,
  kChannelSelect = 0x1,
  kDigitalPort = 0x2,
  kAnalogData = 0x3,
  kCounter0 = 0x8,
  kCounter1 = 0x9,
  kCounter2 = 0xA,
  kTimerControl = 0xB,
  kRegisterSelect = 0xC,
};

constexpr uint8_t kSelectDigital = 8;
constexpr uint8_t kSelectAnalog = 9;

uint16_t codeOfVolts(double volts) {
  const double code = std::nearbyint(2048.0 + volts * 204.8);
  if (!(code > 0)) return 0;
  return code > 4095 ? 4095 : static_cast<uint16_t>(code);
}

float voltsOfCode(uint16_t code) { return (static_cast<float>(code) - 2048.0f) * 10.0f / 2048.0f; }

}  // namespace

SimulatedHardware::SimulatedHardware(Clock& c, const SpectrometerSettings& settings)
    : clock(c), spectrometer(settings) {
  cards[0].base = 0x02E2;
  cards[1].base = 0x06E2;
  cards[0].timer.counter2_clock_period_ns = 0;  // counter 2 is clocked by the sweep (see inputs)
  Timer8253Counter& c2 = cards[0].timer.counters[2];
  c2.mode = 3;
  c2.count = 10;
  c2.loaded = true;
}

SimulatedCard* SimulatedHardware::cardFor(uint16_t port, uint16_t& offset) {
  for (SimulatedCard& card : cards) {
    offset = static_cast<uint16_t>(port - card.base);
    if (offset & 0x0FFE) continue;
    switch (offset >> 12) {
      case kConverterControl:
      case kChannelSelect:
      case kDigitalPort:
      case kAnalogData:
      case kCounter0:
      case kCounter1:
      case kCounter2:
      case kTimerControl:
      case kRegisterSelect:
        return &card;
      default:
        break;
    }
  }
  return nullptr;
}

void SimulatedHardware::portWrite(uint16_t port, uint8_t value) {
  clock.chargePortAccess();
  const int64_t now = clock.elapsedNs();
  ++accesses_;
  uint16_t offset = 0;
  if (SimulatedCard* card = cardFor(port, offset))
    writeCard(*card, static_cast<int>(card - cards.data()), offset, value, now);
}

uint8_t SimulatedHardware::portRead(uint16_t port) {
  clock.chargePortAccess();
  const int64_t now = clock.elapsedNs();
  ++accesses_;
  uint16_t offset = 0;
  if (SimulatedCard* card = cardFor(port, offset))
    return readCard(*card, static_cast<int>(card - cards.data()), offset, now);
  return 0xFF;
}

void SimulatedHardware::disableInterrupts() {
  interrupts_enabled = false;
  forgetLineReads();  // a fast scan follows its clock afresh
}

void SimulatedHardware::enableInterrupts() { interrupts_enabled = true; }

void SimulatedHardware::drawingFinished() {
  if (recorder_finished) recorder_finished(recorder);
}

void SimulatedHardware::forgetLineReads() {
  for (LineWatch& w : watches_) w.following = false;
}

void SimulatedHardware::finishConversion(SimulatedCard& card, int64_t now) {
  if (card.converting && now - card.conversion_start_ns >= card.conversion_time_ns) {
    card.converting = false;
    card.result = card.held_code;
  }
}

void SimulatedHardware::holdUntilConverted(SimulatedCard& card, int64_t& now) {
  if (!card.converting) return;
  clock.chargeBusHold(card.conversion_start_ns + card.conversion_time_ns - now);
  now = clock.elapsedNs();
}

void SimulatedHardware::startConversion(SimulatedCard& card, int index, int64_t now) {
  card.converting = true;
  card.conversion_start_ns = now;
  ++card.conversions;
  card.held_code = index == 0 ? codeOfVolts(detectorVolts(spectrometer, field(now), now))
                              : static_cast<uint16_t>(0x800);
}

double SimulatedHardware::field(int64_t now_ns) const {
  return fieldAt(spectrometer, now_ns, cards[0].analog_codes[1]);
}

void SimulatedHardware::analogOutputChanged(int64_t now) {
  const SimulatedCard& card = cards[0];
  float x = voltsOfCode(card.analog_codes[1]);
  if (spectrometerPhase(spectrometer, now).kind == SpectrometerPhase::kVarianScan) {
    const SpectrometerSettings& s = spectrometer.settings;
    x = static_cast<float>((field(now) - s.center_field_g) / (s.sweep_width_g / 2.0) * 10.0);
  }
  recorderMoveTo(recorder, now, x, voltsOfCode(card.analog_codes[0]));
}

void SimulatedHardware::writeCard(SimulatedCard& card, int index, uint16_t offset, uint8_t value,
                                  int64_t now) {
  const bool high_byte = offset & 1;
  switch (offset >> 12) {
    case kConverterControl:
      if (high_byte) return;
      finishConversion(card, now);
      if (value & 1)
        startConversion(card, index, now);
      else
        card.converting = false;  // ends (or abandons) the conversion
      return;
    case kChannelSelect:
      if (high_byte) card.channel = value & 1;
      return;
    case kDigitalPort: {
      if (card.select != kSelectDigital) return;
      const uint16_t before = card.digital_outputs;
      card.digital_outputs = high_byte ? static_cast<uint16_t>((before & 0x00FF) | (value << 8))
                                       : static_cast<uint16_t>((before & 0xFF00) | value);
      if (index == 0 && ((before ^ card.digital_outputs) & 1))
        scanControlChanged(spectrometer, card.digital_outputs & 1, now);
      return;
    }
    case kAnalogData:
      if (!high_byte) {
        card.data_low = value;
        return;
      }
      card.analog_codes[card.channel] =
          static_cast<uint16_t>((card.data_low | (value << 8)) & 0x0FFF);
      if (index == 0) analogOutputChanged(now);
      return;
    case kCounter0:
    case kCounter1:
    case kCounter2: {
      // The card passes each byte to the 8253 in turn: low byte, then high byte.
      const int counter = (offset >> 12) - kCounter0;
      const Timer8253Counter& c = card.timer.counters[counter];
      const bool was_loaded = c.loaded;
      const int64_t was_load_ns = c.load_ns;
      timerWrite(card.timer, now, counter, value);
      if (index == 0 && c.loaded && (!was_loaded || c.load_ns != was_load_ns)) {
        if (counter == 2)
          sweepDividerLoaded(spectrometer, now);
        else
          pointClockLoaded(spectrometer);
      }
      return;
    }
    case kTimerControl:
      if (!high_byte) timerWrite(card.timer, now, 3, value);
      return;
    case kRegisterSelect:
      if (!high_byte) card.select = value;
      return;
    default:
      return;
  }
}

uint8_t SimulatedHardware::readCard(SimulatedCard& card, int index, uint16_t offset, int64_t now) {
  const bool high_byte = offset & 1;
  switch (offset >> 12) {
    case kConverterControl:
      if (high_byte) return 0;
      holdUntilConverted(card, now);
      finishConversion(card, now);
      return card.converting ? 1 : 0;
    case kDigitalPort:
      if (card.select == kSelectAnalog) {
        finishConversion(card, now);
        return high_byte ? static_cast<uint8_t>(card.result >> 8)
                         : static_cast<uint8_t>(card.result & 0xFF);
      }
      if (card.select == kSelectDigital) {
        if (high_byte || index != 0) return 0;
        noteInputPoll(now);
        return inputLines(now);
      }
      return 0xFF;
    case kCounter0:
    case kCounter1:
    case kCounter2:
      return timerRead(card.timer, now, (offset >> 12) - kCounter0);
    default:
      return 0xFF;  // write-only registers
  }
}

void SimulatedHardware::noteInputPoll(int64_t now) {
  const bool again = accesses_ == input_poll_access_ + 1 && interrupts_enabled;
  input_poll_access_ = accesses_;
  if (!again)
    input_polls_since_ns_ = now;
  else
    programAwaitsScan(spectrometer, input_polls_since_ns_, now);
}

void SimulatedHardware::watchLine(int bit, int64_t generation, int64_t edges, bool level) {
  LineWatch& w = watches_[bit];
  if (w.following && w.generation == generation) {
    const int64_t passed = edges - w.edges;
    const int64_t seen = (!w.level && level) ? 1 : 0;
    if (w.counting && passed > seen) missed_edges[bit] += passed - seen;
    if (seen) w.counting = true;
  } else {
    w.counting = false;
  }
  w.following = true;
  w.generation = generation;
  w.edges = edges;
  w.level = level;
}

uint8_t SimulatedHardware::inputLines(int64_t now) {
  const SpectrometerPhase phase = spectrometerPhase(spectrometer, now);
  uint8_t lines = 0;
  if (phase.kind == SpectrometerPhase::kBrukerScan || phase.kind == SpectrometerPhase::kVarianScan)
    lines |= 0x01;

  int64_t edges = 0, anchor = 0;
  const bool bruker_clock = brukerPointClock(spectrometer, now, &edges, &anchor);
  if (bruker_clock) lines |= 0x02;
  watchLine(1, anchor, edges, bruker_clock);

  // Counter 2 counts the sweep clock only while the spectrometer scans; its gate holds the
  // square wave high in between, and every scan starts it over.
  const Timer8253Counter& c2 = cards[0].timer.counters[2];
  bool sweep_clock = true;
  edges = 0;
  if (phase.kind == SpectrometerPhase::kVarianScan && c2.loaded) {
    const int64_t pulses = varianSweepPulses(spectrometer, phase, now);
    sweep_clock = counterOutputAfter(c2, pulses);
    edges = counterRisingEdges(c2, pulses);
  }
  if (sweep_clock) lines |= 0x08;
  watchLine(3, phase.kind == SpectrometerPhase::kVarianScan ? phase.scan_start_ns : -1, edges,
            sweep_clock);

  const Timer8253& timer = cards[0].timer;
  const bool timer_clock = timerOutput(timer, 1, now);
  if (timer_clock) lines |= 0x10;
  watchLine(4, timer.counters[1].loaded ? timer.counters[1].load_ns : -1,
            timerRisingEdges(timer, 1, now), timer_clock);

  const double field_g = field(now);
  if (gMarkerHigh(spectrometer, field_g)) lines |= 0x20;
  if (fieldMarkerHigh(spectrometer, field_g)) lines |= 0x40;
  return lines;
}

}  // namespace tavi
