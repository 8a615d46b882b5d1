#include "simulator/timer_8253.h"

namespace tavi {
namespace {

constexpr int64_t kCounter0ClockNs = 1000;  // 1 MHz

int64_t pulsesSince(int64_t from_ns, int64_t now_ns, int64_t period_ns) {
  if (period_ns <= 0 || now_ns <= from_ns) return 0;
  return (now_ns - from_ns) / period_ns;
}

// Output falling edges of counter 0 (its pulses to counter 1) up to a moment.
int64_t counter0Pulses(const Timer8253& t, int64_t at_ns) {
  const Timer8253Counter& c0 = t.counters[0];
  if (!c0.loaded) return 0;
  return counterFallingEdges(c0, pulsesSince(c0.load_ns, at_ns, kCounter0ClockNs));
}

// Counter 1 keeps what it has counted when counter 0 starts over.
void carryCounter1(Timer8253& t, int64_t now_ns) {
  Timer8253Counter& c1 = t.counters[1];
  if (!c1.loaded) return;
  c1.pulses_before = timerInputPulses(t, 1, now_ns);
  c1.pulse_origin_ns = now_ns;
}

void loadCount(Timer8253& t, int index, int64_t now_ns, uint16_t value) {
  if (index == 0) carryCounter1(t, now_ns);
  Timer8253Counter& c = t.counters[index];
  c.count = value == 0 ? 65536u : value;
  c.load_ns = now_ns;
  c.loaded = true;
  if (index == 1) {
    c.pulses_before = 0;
    c.pulse_origin_ns = now_ns;
  }
}

uint8_t readByte(Timer8253Counter& c, uint16_t value) {
  uint8_t out;
  if (c.access == 1) {
    out = static_cast<uint8_t>(value & 0xFF);
    c.latched = false;
  } else if (c.access == 2) {
    out = static_cast<uint8_t>(value >> 8);
    c.latched = false;
  } else {
    out = c.read_high_next ? static_cast<uint8_t>(value >> 8) : static_cast<uint8_t>(value & 0xFF);
    if (c.read_high_next) c.latched = false;
    c.read_high_next = !c.read_high_next;
  }
  return out;
}

}  // namespace

int64_t timerInputPulses(const Timer8253& t, int counter, int64_t now_ns) {
  const Timer8253Counter& c = t.counters[counter];
  if (!c.loaded) return 0;
  switch (counter) {
    case 0:
      return pulsesSince(c.load_ns, now_ns, kCounter0ClockNs);
    case 1:
      return c.pulses_before + counter0Pulses(t, now_ns) - counter0Pulses(t, c.pulse_origin_ns);
    default:
      return pulsesSince(c.load_ns, now_ns, t.counter2_clock_period_ns);
  }
}

// The first input pulse after loading moves the count into the counter; the following ones count.
bool counterOutputAfter(const Timer8253Counter& c, int64_t pulses) {
  const int64_t n = c.count;
  switch (c.mode) {
    case 2:
    case 6:
      return pulses < 1 || (pulses - 1) % n != n - 1;  // low for the one pulse at count 1
    case 3:
    case 7:
      return pulses < 1 || n < 2 || (pulses - 1) % n < (n + 1) / 2;
    default:
      return c.loaded && pulses > n;  // high once the count has run out
  }
}

int64_t counterRisingEdges(const Timer8253Counter& c, int64_t pulses) {
  const int64_t n = c.count;
  switch (c.mode) {
    case 2:
    case 6:
      return pulses > n ? (pulses - 1) / n : 0;
    case 3:
    case 7:
      return n < 2 || pulses < 1 ? 0 : (pulses - 1) / n;
    default:
      return c.loaded && pulses > n ? 1 : 0;
  }
}

int64_t counterFallingEdges(const Timer8253Counter& c, int64_t pulses) {
  const int64_t n = c.count;
  switch (c.mode) {
    case 2:
    case 6:
      return pulses / n;
    case 3:
    case 7: {
      const int64_t high = (n + 1) / 2;
      return n < 2 || pulses - 1 < high ? 0 : (pulses - 1 - high) / n + 1;
    }
    default:
      return 0;
  }
}

uint16_t counterValueAfter(const Timer8253Counter& c, int64_t pulses) {
  const int64_t n = c.count;
  if (pulses < 1) return static_cast<uint16_t>(n);
  const int64_t phase = (pulses - 1) % n;
  switch (c.mode) {
    case 2:
    case 6:
      return static_cast<uint16_t>(n - phase);
    case 3:
    case 7: {  // counts down by two through each half period
      const int64_t high = (n + 1) / 2;
      const int64_t within = phase < high ? phase : phase - high;
      return static_cast<uint16_t>(n - 2 * within);
    }
    default:
      return static_cast<uint16_t>(n - (pulses - 1));
  }
}

bool timerOutput(const Timer8253& t, int counter, int64_t now_ns) {
  const Timer8253Counter& c = t.counters[counter];
  if (!c.loaded) return c.mode == 2 || c.mode == 3 || c.mode == 6 || c.mode == 7;
  return counterOutputAfter(c, timerInputPulses(t, counter, now_ns));
}

int64_t timerRisingEdges(const Timer8253& t, int counter, int64_t now_ns) {
  const Timer8253Counter& c = t.counters[counter];
  if (!c.loaded) return 0;
  return counterRisingEdges(c, timerInputPulses(t, counter, now_ns));
}

void timerWrite(Timer8253& t, int64_t now_ns, int reg, uint8_t value) {
  if (reg == 3) {
    const int index = value >> 6;
    if (index == 3) return;  // no read-back command on the 8253
    Timer8253Counter& c = t.counters[index];
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      if (!c.latched) {
        c.latch = counterValueAfter(c, timerInputPulses(t, index, now_ns));
        c.latched = true;
      }
      return;
    }
    if (index == 0) carryCounter1(t, now_ns);
    c.mode = (value >> 1) & 7;
    c.access = access;
    c.loaded = false;  // a new mode stops the counter until its count is written
    c.write_high_next = false;
    c.read_high_next = false;
    c.latched = false;
    return;
  }
  if (reg < 0 || reg > 2) return;
  Timer8253Counter& c = t.counters[reg];
  if (c.access == 1) {
    loadCount(t, reg, now_ns, value);
  } else if (c.access == 2) {
    loadCount(t, reg, now_ns, static_cast<uint16_t>(value << 8));
  } else if (!c.write_high_next) {
    c.pending_low = value;
    c.write_high_next = true;
  } else {
    c.write_high_next = false;
    loadCount(t, reg, now_ns, static_cast<uint16_t>(c.pending_low | (value << 8)));
  }
}

uint8_t timerRead(Timer8253& t, int64_t now_ns, int reg) {
  if (reg < 0 || reg > 2) return 0xFF;
  Timer8253Counter& c = t.counters[reg];
  const uint16_t value =
      c.latched ? c.latch : counterValueAfter(c, timerInputPulses(t, reg, now_ns));
  return readByte(c, value);
}

}  // namespace tavi
