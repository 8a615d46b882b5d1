#pragma once
// The Intel 8253 interval timer of the acquisition card. It is never ticked: each counter keeps
// when it was loaded and with what, and its count and output level are computed from the time
// of the read. Counter 0 counts a 1 MHz clock, counter 1 counts the output pulses of counter 0,
// counter 2 an external clock (the spectrometer's sweep clock on our wiring).
//
// Modes 2 (rate generator) and 3 (square wave) are modelled as the system uses them; in the
// other modes the output rises once the count has run out (mode 0's behaviour).
#include <array>
#include <cstdint>

namespace tavi {

struct Timer8253Counter {
  uint8_t mode = 0;        // 0..5, from the last control word
  uint8_t access = 3;      // 1 low byte only, 2 high byte only, 3 low then high
  bool loaded = false;     // a whole count was written after the control word
  uint32_t count = 65536;  // the count in use (a written 0 means 65536)
  int64_t load_ns = 0;     // when the count took effect
  bool write_high_next = false;
  uint8_t pending_low = 0;
  bool read_high_next = false;
  bool latched = false;  // a counter-latch command holds `latch`
  uint16_t latch = 0;
  // Counter 1 only: input pulses counted before counter 0 was last reprogrammed, and the
  // moment from which counter 0's present programming counts for it.
  int64_t pulses_before = 0;
  int64_t pulse_origin_ns = 0;
};

struct Timer8253 {
  std::array<Timer8253Counter, 3> counters{};
  int64_t counter2_clock_period_ns = 0;  // external clock of counter 2; 0: nothing connected
};

// Register 0..2 is a counter's data port, 3 the control port.
void timerWrite(Timer8253& t, int64_t now_ns, int reg, uint8_t value);
uint8_t timerRead(Timer8253& t, int64_t now_ns, int reg);

// Input clock pulses a counter has received since its count took effect.
int64_t timerInputPulses(const Timer8253& t, int counter, int64_t now_ns);
// A counter's output level after `pulses` input pulses (high before the first).
bool counterOutputAfter(const Timer8253Counter& c, int64_t pulses);
// Rising and falling edges of the output within the first `pulses` input pulses.
int64_t counterRisingEdges(const Timer8253Counter& c, int64_t pulses);
int64_t counterFallingEdges(const Timer8253Counter& c, int64_t pulses);
// The value a read of the counter would latch after `pulses` input pulses.
uint16_t counterValueAfter(const Timer8253Counter& c, int64_t pulses);

bool timerOutput(const Timer8253& t, int counter, int64_t now_ns);
int64_t timerRisingEdges(const Timer8253& t, int counter, int64_t now_ns);

}  // namespace tavi
