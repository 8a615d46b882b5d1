#pragma once
// The simulated acquisition hardware: two DACA cards at their exact port addresses, the
// spectrometer wired to card 1, and its chart recorder. A device in the manner of a PC
// emulator: the bus routes each port to its card, and ports that no card decodes answer 0xFF.
// Every access charges Clock::chargePortAccess() (the virtual clock advances by it; the real
// clock ignores it), and all timing comes from Clock::elapsedNs(). Reading the status of a busy
// converter holds the bus until the conversion is done (Clock::chargeBusHold), as a wait state
// would: on the virtual clock the read then finds it done; on the real clock it finds it as it
// is, and the board polls.
//
// Card 1 wiring: converter input = the spectrometer's signal; analogue output 1 = the field
// sweep (followed outside internal scans) and the recorder's X; analogue output 0 = the
// recorder's pen; digital output bit 0 = scan control; inputs: bit 0 busy, bit 1 Bruker point
// clock, bit 3 timer counter 2's output (clocked by the spectrometer's sweep clock, gated by its
// scan), bit 4 timer counter 1's output, bit 5 g-marker, bit 6 field marker; bits 2 and 7 read 0.
// Card 2: its converter reads 0 V and its digital inputs read 0. Counter 2 of card 1 comes up as
// the installation left it: a square wave dividing by 10, so that the 10000 sweep-clock pulses
// of a scan started at the console clock 1000 points, the array size the program starts with.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/ports/ports.h"
#include "simulator/chart_recorder.h"
#include "simulator/epr_spectrometer.h"
#include "simulator/timer_8253.h"

namespace tavi {

struct Clock;

struct SimulatedCard {
  uint16_t base = 0x02E2;
  uint8_t select = 0;  // register-select code last written (8 or 9 in use)
  // Converter: a conversion runs for conversion_time_ns from its start; its result is the input
  // at the start (the track-and-hold).
  int64_t conversion_time_ns = 25'000;
  bool converting = false;
  int64_t conversion_start_ns = 0;
  uint16_t held_code = 0x800;  // sampled at the start of the running conversion
  uint16_t result = 0x800;     // of the last finished conversion
  uint64_t conversions = 0;
  // Analogue outputs: 12-bit offset binary, 2048 = 0 V.
  uint8_t channel = 0;  // from the high byte of the channel select
  uint8_t data_low = 0;
  std::array<uint16_t, 2> analog_codes{2048, 2048};
  // Digital outputs, byte-wide latches.
  uint16_t digital_outputs = 0;
  Timer8253 timer;
};

// A point clock's reader, for counting the rising edges it could not have seen.
struct LineWatch {
  bool following = false;
  bool counting = false;   // the reader has seen a rising edge since it was followed afresh
  int64_t generation = 0;  // the line's timing origin at the last read
  int64_t edges = 0;       // rising edges since that origin at the last read
  bool level = false;
};

struct SimulatedHardware : PortBus {
  SimulatedHardware(Clock& clock, const SpectrometerSettings& settings = {});

  void portWrite(uint16_t port, uint8_t value) override;
  uint8_t portRead(uint16_t port) override;
  void disableInterrupts() override;
  void enableInterrupts() override;
  // Hands the recorder's paper to `recorder_finished`.
  void drawingFinished() override;
  void powerAsked(float milliwatts) override { spectrometer.settings.power_mw = milliwatts; }
  void modulationAsked(float gauss) override { spectrometer.settings.modulation_g = gauss; }
  void temperatureAsked(float kelvin) override { spectrometer.settings.temperature_k = kelvin; }

  Clock& clock;
  std::array<SimulatedCard, 2> cards;
  Spectrometer spectrometer;
  ChartRecorder recorder;
  bool interrupts_enabled = true;
  // Told when the system has finished a drawing on the recorder (the launcher writes the paper).
  std::function<void(const ChartRecorder&)> recorder_finished;

  // Rising edges of the point clocks (inputs 1, 3 and 4) that passed between two reads of the
  // digital inputs without the reader seeing the line low and then high, from the first rising
  // edge the reader saw: a scan begins at its first edge, so edges that pass before it (a wait
  // for the first edge held up) cost no point. Edges while nobody reads count too, so forget the
  // reads (or disable interrupts, as a fast scan does) before the stretch to be measured. A
  // reprogrammed clock is followed afresh.
  int64_t missed_edges[8] = {};
  int64_t missedEdges() const { return missed_edges[1] + missed_edges[3] + missed_edges[4]; }
  void forgetLineReads();

  // The field at a moment, as the magnet has it.
  double field(int64_t now_ns) const;

 private:
  // Since when card 1's digital inputs have been read over and over with nothing else between
  // and interrupts enabled, as a wait for the spectrometer's busy line reads them: the accesses
  // are counted, and the last read of the inputs is the access before. A slow scan's point-clock
  // waits take a sample between their reads, and the fast scan's run with interrupts masked, so
  // neither looks like such a wait.
  uint64_t accesses_ = 0;
  uint64_t input_poll_access_ = 0;
  int64_t input_polls_since_ns_ = 0;
  void noteInputPoll(int64_t now);

  // Card 1's digital inputs at a moment; a read, so it also follows the point clocks.
  uint8_t inputLines(int64_t now_ns);
  std::array<LineWatch, 8> watches_{};
  SimulatedCard* cardFor(uint16_t port, uint16_t& offset);
  void writeCard(SimulatedCard& card, int index, uint16_t offset, uint8_t value, int64_t now);
  uint8_t readCard(SimulatedCard& card, int index, uint16_t offset, int64_t now);
  void finishConversion(SimulatedCard& card, int64_t now);
  // A status read of a busy converter holds the bus until the conversion ends, so that a board
  // polling the status costs one read a sample on the virtual clock, where every access is
  // simulated work, instead of one per microsecond of the conversion.
  void holdUntilConverted(SimulatedCard& card, int64_t& now);
  void startConversion(SimulatedCard& card, int index, int64_t now);
  void analogOutputChanged(int64_t now);
  void watchLine(int bit, int64_t generation, int64_t edges, bool level);
};

}  // namespace tavi
