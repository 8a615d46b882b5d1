#pragma once
// The acquisition board: the only code that touches the IBM Data Acquisition and Control Adapter
// (DACA). Callers speak in volts, sample codes, digital line numbers and timer counts; only this
// module knows port numbers, register-select codes and the order of the writes.
//
// Card 1 (base 0x02E2) carries the converter, two analogue outputs, the 16-bit digital output
// port, the digital inputs and an 8253 timer; card 2 (base 0x06E2) only its two analogue outputs.
// Every register is a byte pair: low byte at the address ending in E2, high byte at E3.
//
// Failures. The adapter itself reports nothing, but a converter that never finishes or a clock
// or busy line that never changes would hold its loop forever, in the fast scan with interrupts
// masked so that not even Ctrl-X is seen. So every such wait is bounded: when a line shows no
// change for BoardState::stallLimitNs of clock time (waitForSpectrometer: spectrometerLimitNs),
// the operation ends as an abort and returns the device time-out 24. The board never reports an
// error itself: the caller hands a non-zero number to ReportError. The one unbounded wait is
// the fast scan's trigger input (an experiment may trigger minutes apart): it polls the
// keyboard, so Ctrl-X always ends it.
#include <array>
#include <cstdint>

#include "board/board_realtime.h"
#include "board/cpu_affinity.h"
#include "board/console_settings.h"
#include "platform/input/keyboard.h"

namespace tavi {

struct Platform;
struct ComediCard;

inline constexpr int kFastScanPoints = 1024;  // size of the fast-scan buffers
inline constexpr int kMaxFastScanCount = 1023;

// Outcome of the waits between scans; the numbers are those of the engines' WaitOutcome.
enum BoardWaitOutcome : int16_t { kWaitNone = 0, kWaitAbort = 1, kWaitPause = 2 };

// Status of averagedConversion: 0 done, 4 abandoned (a time-out, the error number says which;
// or Ctrl-X inside a long point, error 0), 5 ended by Ctrl-W inside a long point. The numbers are
// those of the engines' AcqState.
inline constexpr int16_t kConversionAborted = 4;
inline constexpr int16_t kConversionPaused = 5;

// A slow scan's point can last an hour (32767 seconds a scan). Once one has lasted
// kPointKeysAfterNs, averagedConversion looks at the keyboard every kPointKeysEveryNs of clock
// time, so that an abort or a pause ends it at once instead of at its end. A shorter point is
// not touched: the look is folded into the clock compare its waits make anyway.
inline constexpr int64_t kPointKeysAfterNs = 500'000'000;
inline constexpr int64_t kPointKeysEveryNs = 20'000'000;

// The keyboard inside one averaged conversion, given by the caller that reads a key after each
// point. Ctrl-X ends the point, and Ctrl-W too when pauseEnds. At most one key is read inside a
// point, as the caller reads one after it: a key that does not end the point ends the looking,
// and the caller takes it as the key it reads after the point, so that no key is lost and keys
// keep their order.
struct PointKeys {
  bool pauseEnds = false;
  KeyPress key;  // the key read inside the point (the one that ended it, or one to hand on)
  // The looking, set by averagedConversion: the keyboard, when the point began and when the
  // next look is due.
  KeySource* source = nullptr;
  int64_t startNs = -1;
  int64_t nextLookNs = 0;
};

// The board's own state, kept for the whole run (part of the Workspace).
// 8253 control words: counter, low-then-high byte loading, mode, binary.
inline constexpr uint8_t kCounter0ControlWord = 0x34;  // counter 0, mode 2 rate generator
inline constexpr uint8_t kCounter1ControlWord = 0x76;  // counter 1, mode 3 square wave
inline constexpr uint8_t kCounter2ControlWord = 0xB6;  // counter 2, mode 3 square wave

struct BoardState {
  SpectrometerConsole console;  // the console's settings, when the card is the simulator
  uint16_t card1Base = 0x02E2;
  uint16_t card2Base = 0x06E2;
  uint16_t digitalOutputWord = 0xFFFF;   // all 16 output bits, written whole; bit 0 scan control
  uint16_t fastScanOutputWord = 0x0000;  // the fast scan's own output word (bit 4 trigger pulse)
  // 8253 control words, 0 until an acquisition is prepared (programPointClock and
  // programSweepDivider load them with the words above).
  uint8_t counter0Control = 0;
  uint8_t counter1Control = 0;
  uint8_t counter2Control = 0;
  // Result words of the fast scan in progress.
  std::array<uint16_t, kFastScanPoints> rawSamples{};
  // Per point: the sum over the scans added so far of (code - 0x800).
  std::array<int32_t, kFastScanPoints> pointTotals{};
  uint16_t sweepCode = 0;  // analogue output 1 code of the fast-scan ramp
  // The last fast scan's timing: the clock at each point's rising edge (nanoseconds), how many
  // gaps between consecutive edges were longer than 1.5 programmed periods (0: on time), and
  // whether the scan went into pointTotals. The last two are set after the scan's masked section.
  std::array<int64_t, kFastScanPoints> edgeTimesNs{};
  int lastScanLateGaps = 0;
  bool lastScanAdded = false;

  // Time-outs, nanoseconds of clock time without a change of the awaited line.
  int64_t stallLimitNs = 10'000'000'000;            // converter, point clocks, trigger input
  int64_t spectrometerLimitNs = 3'600'000'000'000;  // busy line (the operator can press Ctrl-X)
  // Period of the timer's point clock (input bit 4) as last programmed, microseconds; a wait on
  // bit 4 allows at least two such periods, so slow Varian scans do not time out.
  int64_t pointClockPeriodUs = 0;

  uint16_t lastSampleCount = 0;  // samples averaged by the last averagedConversion
  int64_t lastEdgeNs = 0;        // clock at the rising edge that ended it, nanoseconds
  // Clock when waitForSpectrometer last saw the busy line rise: the spectrometer's scan, and its
  // point clock, had begun by then.
  int64_t scanSeenNs = 0;

  // Resting inside a slow scan's points (on the real clock): between samples the point sleeps,
  // a sample every period / kRestSamples or so, until kRestGuardNs before the edge expected at
  // pointDueNs (the caller's estimate, 0 unknown: then it naps kRestNapNs between samples; the
  // stretch is pointGuardNs when the caller sets it), and
  // polls only that last stretch; so a point costs the CPU a small part of its period and a
  // real-time scan leaves the kernel's real-time budget alone. Off: every sample back to back.
  bool restInPoints = false;
  int64_t pointDueNs = 0;
  int64_t pointPeriodNs = 0;  // the caller's estimate of the point clock's period; 0 unknown
  int64_t pointGuardNs = 0;   // the polled stretch before the edge; 0: kRestGuardNs
  // A nap between looks at the line in that stretch, 0 none. At normal priority a thread that
  // polls for milliseconds is a busy one to the scheduler and waits behind every other busy
  // thread for its turn, long enough to miss an edge; one that naps is woken within a slice.
  int64_t pointNapNs = 0;
  // The last point's conversions were started by the point clock on a Comedi card, which kept
  // them: it cannot have come late, and lastEdgeNs says nothing of it.
  bool pointsOnCard = false;

  bool realTimeScans = true;  // ask for real-time scheduling during a scan
  RealTimeNotice realTime;    // whether it was refused (told once on stderr)

  // Today's card through Comedi, when one is wired (board/comedi_card.h): every operation
  // below then runs on it instead of the old card's ports. Null: the old card.
  ComediCard* comedi = nullptr;
  int fastScanCpu = kAnyCpu;  // the CPU of a fast scan's timed section (--fast-scan-cpu)
  CpuNotice fastScanCpuNotice;  // whether pinning to it failed (told once on stderr)
};

// ---- Outputs ---------------------------------------------------------------------------------

// The analogue output code of a voltage: round(2048 + v * 2048 / 10), halves to even, clamped
// to 0..4095 (so +10 V gives 4095).
uint16_t analogOutputCode(float volts);

// Card 1 or 2, channel 0 or 1.
void setAnalogOutput(Platform& p, BoardState& b, int card, int channel, float volts);
// Writes digitalOutputWord to card 1's digital outputs, low byte then high byte.
void writeDigitalOutputs(Platform& p, BoardState& b);
// Sets (1) or clears (0) the scan-control line, output bit 0, then holds for one second; a
// Ctrl-W or Ctrl-X read during that second is consumed and its outcome discarded.
void setScanControl(Platform& p, BoardState& b, int level);

// Tells the card that a drawing on the chart recorder is complete (the end of a recorder plot),
// so that a simulated card can show its paper; no port traffic.
void recorderDrawingFinished(Platform& p);

// ---- Inputs, converter, timer ---------------------------------------------------------------

uint8_t readDigitalInputs(Platform& p, BoardState& b);
void resetConverter(Platform& p, BoardState& b);
// Counter 0 (mode 2 on the 1 MHz clock) and counter 1 (mode 3 counting counter 0's output): the
// square wave on input bit 4 has the period count0 * count1 microseconds (a count of 0 is 65536).
void programPointClock(Platform& p, BoardState& b, uint16_t count0, uint16_t count1);
// Counter 2, mode 3 (Varian internal scan).
void programSweepDivider(Platform& p, BoardState& b, uint16_t count2);

// Averages the converter over one period of a clock line, from the present phase to the next
// rising edge. Flags: 1 echo the average on analogue output 0; 2 clock on input bit 1; 4 clock on
// bit 3 (when 2 is clear; neither: bit 4); 8 read the g-marker (bit 5); 16 read the field marker
// (bit 6). Markers not requested are left as the caller passed them. Analogue output 1 receives
// sweepCode with flags 1 and 2 together or with the bit-4 clock. Returns the status: 0, or 4
// with error 24 when the converter or the clock line stalled (average, markers and outputs are
// then left alone). At most 65535 samples are averaged. lastEdgeNs gets the clock (one read) at
// the rising edge that ended the average, so that a caller can see a point that spanned more
// than one period. With `keys`, a long point looks at the keyboard (PointKeys): Ctrl-X ends it
// with status 4 and Ctrl-W (when it ends points) with 5, both with error 0, leaving average,
// markers and outputs alone.
int16_t averagedConversion(Platform& p, BoardState& b, int flags, int sweepCode, int16_t& average,
                           int16_t& gMarker, int16_t& fieldMarker, int& error,
                           PointKeys* keys = nullptr);

// ---- Fast scan --------------------------------------------------------------------------------

// How a fast scan starts: at once, or right after a trigger pulse.
enum class FastScanStart { kAtOnce, kAfterTriggerPulse };
// What becomes of a late fast scan (an on-time one is always added).
enum class LateFastScan { kLeftOut, kAdded };

// One scan of `count` points (1..1023) paced by the timer on input bit 4, with interrupts masked,
// added to pointTotals; kAfterTriggerPulse sends the pulse first, inside the masked section. The
// sweep on analogue output 1 starts at code 0 and steps by 4 after every sample. Returns 0, or
// 24 when the point clock or the converter stalled; the scan is then abandoned and pointTotals
// are left as they were.
//
// Lateness. A program that is held up (another process, an interrupt) past a rising edge of the
// point clock does not see it: two periods merge into one sample, and nothing else shows it. So
// the loop reads the clock once a point, at its edge (edgeTimesNs), and afterwards
// lastScanLateGaps counts the gaps between consecutive edges longer than 1.5 periods of the
// programmed point clock (none while no period is programmed). An edge is seen while the line is
// still high after it, half a period with an even counter-1 count, so a missed edge always makes
// such a gap. A late scan is added to pointTotals only with LateFastScan::kAdded;
// lastScanAdded says whether it was.
int acquireFastScan(Platform& p, BoardState& b, FastScanStart start, int count,
                    LateFastScan late = LateFastScan::kLeftOut);
// The trigger pulse on output bit 4: the fast scan's own output word (0x0000) with bit 4 set,
// then without it, written whole, so every other output bit goes to 0 as well.
void sendTriggerPulse(Platform& p, BoardState& b);
// Waits until digital input line `line` (0..15 of the 16-bit input word: the low byte at the
// digital port, the high byte at the next address) reads 1, polling the keyboard: Ctrl-W pauses,
// Ctrl-X aborts, other keys are dropped; one pending key is dropped first. No time-out.
BoardWaitOutcome waitForTriggerLine(Platform& p, BoardState& b, int line);
void clearPointTotals(BoardState& b);
// The gaps between the edges of consecutive points of the last fast scan (edgeTimesNs) longer
// than 1.5 programmed periods of the point clock.
int fastScanLateGaps(const BoardState& b, int count);
int32_t readPointTotal(const BoardState& b, int index);  // index 0..1023
// What point `index` (0..1023) of the last completed fast scan added to its total: code - 0x800.
int32_t readLastScanValue(const BoardState& b, int index);

// ---- Waits between scans --------------------------------------------------------------------

// Waits whole seconds of the time of day, across midnight, polling the keyboard: Ctrl-W (23)
// pauses, Ctrl-X (24) aborts; other keys are dropped. One pending key is dropped first. With
// seconds <= 0 nothing is read and the outcome is none. `naps`: a millisecond's sleep between
// polls (on the real clock, BoardState::restInPoints), so that a wait does not take a core.
BoardWaitOutcome waitSeconds(Platform& p, int seconds, bool naps = false);

// Waits for the spectrometer to start a new scan (busy, input bit 0, rising), waiting out a scan
// in progress first, and prints on line 3 what it waits for. Ctrl-W pauses, Ctrl-X aborts (then
// the text window shows "CTRL-X pressed while waiting for scan to start"). A busy line that does
// not change for spectrometerLimitNs gives abort with error 24. spectrometerFamily 2 (Bruker)
// adds " or be put in REMOTE" to the first message. With restInPoints it naps between polls, as
// waitSeconds does.
BoardWaitOutcome waitForSpectrometer(Platform& p, BoardState& b, int spectrometerFamily,
                                     int& error);

// ---- Start-up --------------------------------------------------------------------------------

// For the Bruker family (2): scan control high (holding one second). Then all four analogue
// outputs to 0 V: card 1 channel 0 and 1, card 2 channel 0 and 1.
void boardStartup(Platform& p, BoardState& b, int spectrometerFamily);

}  // namespace tavi
