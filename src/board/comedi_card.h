#pragma once
// The board's operations on a Comedi card: the same operations as on the old card (board.h
// dispatches to these when BoardState::comedi is set), on the channels a wiring file names.
//
// Samples keep the old card's scale: a card's raw sample becomes volts by its range, in floating
// point, and the volts the old card's 12-bit code (2048 + v * 204.8). An averaged conversion
// averages the volts before it rounds, so a card with more bits gives finer averages.
//
// Timing. With [signal] point_clock_start in the wiring, the spectrometer's point clock, wired
// to the card's trigger input, starts each point's conversions in the spectrometer-clocked scans:
// a point's value is the conversions its closing edge started, kept by the card until read, and
// no point can be late. Where the old card's timer made the point clock (Varian external scan, fast scan), a
// card that takes timed input commands paces the points with its own clock: the samples carry
// the card's times, and no point is late. Otherwise the host's clock paces them, and a point
// that comes late is found as on the old card. Points clocked by the spectrometer (Bruker,
// Varian internal scan) are read from the wired digital lines.
//
// A signal the wiring leaves out: the operations that need it refuse, saying on line 2 (and in
// the window's panel and on stderr) which signal is missing, and return error 68 (device not on
// line). An operation without an error to return (an output set, the trigger pulse) says it in
// the panel and on stderr, and leaves the screen as it is.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/daq_wiring.h"
#include "platform/daq/daq.h"

namespace tavi {

struct ComediLine {
  DaqDevice* device = nullptr;  // null: not wired
  DaqChannel channel;
  uint32_t maxdata = 1;
  DaqRange range;
};

struct ComediCard {
  std::array<ComediLine, kDaqSignals> lines{};
  const ComediLine& line(DaqSignal s) const { return lines[static_cast<int>(s)]; }
  bool wired(DaqSignal s) const { return line(s).device != nullptr; }

  // The signal's subdevice takes timed input commands; false makes the host's clock pace.
  bool hardwareTimed = false;
  // The sweep's subdevice takes timed output commands: the fast scan's ramp on the card's clock.
  bool rampTimed = false;
  // Samples of one averaged conversion's timed input: one every this much of the card's clock.
  int64_t timedSampleNs = 25'000;
  // The spectrometer's point clock starts each point's conversions on the card (Bruker and
  // Varian internal scans): the card keeps the samples of every edge until they are read, so no
  // delay of the computer's can move a point. A burst of externalBurst conversions
  // timedSampleNs apart an edge (scan-begin), or one (convert).
  PointClockStart pointClockStart;
  int externalBurst = 16;
  bool externalRunning = false;  // the external command runs (within one scan)
  bool externalTold = false;     // its failure has been said on stderr

  // The point clock of the timer, as the host or the card keeps it.
  int64_t clockOriginNs = 0;  // programPointClock: the host clock's first edge
  bool timedRunning = false;  // the slow scan's continuous timed input
  int64_t timedPeriodNs = 0;  // its sample period, as the card took it
  int samplesPerPoint = 0;
  int64_t timedStartNs = 0;
  int64_t timedPoints = 0;       // points read from it so far
  std::vector<uint32_t> buffer;  // raw samples of one read

  std::array<bool, kDaqSignals> refusalTold{};  // a refusal is written to stderr once
};

// Opens (through `open`, which keeps the devices) every device the wiring names and checks each
// signal against its subdevice: its kind, channel and range. False with a message naming the
// signal.
using DaqOpener = std::function<DaqDevice*(const std::string& path, std::string& error)>;
bool connectComediCard(ComediCard& card, const DaqWiring& wiring, const DaqOpener& open,
                       std::string& error);

// ---- Scale ---------------------------------------------------------------------------------

// A raw sample in volts by its range: min + (max - min) * raw / maxdata.
double daqVolts(uint32_t raw, uint32_t maxdata, const DaqRange& range);
// The raw output sample nearest to the volts, clamped to the range.
uint32_t daqRaw(double volts, uint32_t maxdata, const DaqRange& range);
// The old card's 12-bit offset-binary code of a voltage, rounded, clamped to 0..4095.
uint16_t oldCardCode(double volts);

// ---- The operations (see board.h) -------------------------------------------------------------

void comediSetAnalogOutput(Platform& p, ComediCard& c, int card, int channel, float volts);
void comediWriteDigitalOutputs(Platform& p, ComediCard& c, const BoardState& b);
uint8_t comediReadDigitalInputs(Platform& p, ComediCard& c, const BoardState& b);
bool comediBusy(Platform& p, ComediCard& c);
void comediResetConverter(ComediCard& c);
void comediProgramPointClock(Platform& p, ComediCard& c);
void comediProgramSweepDivider(ComediCard& c, uint16_t count2);
int16_t comediAveragedConversion(Platform& p, ComediCard& c, BoardState& b, int flags,
                                 int sweepCode, int16_t& average, int16_t& gMarker,
                                 int16_t& fieldMarker, int& error, PointKeys* keys);
void comediPulseTrigger(Platform& p, ComediCard& c, BoardState& b);
// One fast scan into rawSamples and edgeTimesNs; lateGaps gets the late points. Returns 0 or
// the error number.
int comediFastScan(Platform& p, ComediCard& c, BoardState& b, FastScanStart start, int count,
                   int& lateGaps);
BoardWaitOutcome comediWaitForTriggerLine(Platform& p, ComediCard& c);
// Refuses an operation that needs `signal` when it is not wired: says so and returns 68; else 0.
int comediNeeds(Platform& p, ComediCard& c, DaqSignal signal);
// Says that `signal` is not wired, in the window's panel and (once) on stderr, for an operation
// that has no error to return (an output set, a pulse sent); the text.
std::string comediMissing(ComediCard& c, Platform& p, DaqSignal signal);

}  // namespace tavi
