#pragma once
// The simulated CW EPR spectrometer behind card 1. It serves the three families without being
// told which:
//   - Bruker: a fall of the scan-control line (digital output bit 0) starts one internal scan
//     after the field has returned to its start; busy (input bit 0) is high during the scan and
//     the point clock runs on input bit 1. A rise of the line ends a scan early.
//   - Varian internal scan: while timer counter 2 was given its count more recently than
//     counters 0 and 1, the spectrometer repeats scans on its own (retrace, then scan, with busy
//     high); its sweep clock drives counter 2, whose output is the point clock on input bit 3.
//   - Otherwise the field follows analogue output 1 of card 1 (Varian external scan and fast
//     scan, whose points the card's own timer paces on input bit 4).
//   - The operator at the console: when the program waits for a scan to start while the
//     spectrometer is idle, they press its scan (one Varian scan: retrace, then one sweep), as
//     the recorder plot of a Varian family expects of them.
// Times are nanoseconds of the platform clock's elapsedNs().
#include <cstdint>
#include <random>
#include <vector>

#include "simulator/epr_sample.h"

namespace tavi {

// The console's settings at which the sample's lines have their own amplitudes: the signal goes
// with the receiver gain, the modulation amplitude (well below the line widths) and the square
// root of the power (far from saturation), as spin counts assume.
inline constexpr double kReferenceModulationG = 1.0;
inline constexpr double kReferencePowerMw = 2.0;
// The sample's temperature at which its lines have their own amplitudes; the signal goes as
// 1/T (the Curie law of a spin-1/2 population).
inline constexpr double kReferenceTemperatureK = 295.0;

struct SpectrometerSettings {
  // The console: field axis, microwave bridge and detection of an X-band set-up (simulator/
  // console.h reads and prints them).
  double center_field_g = 3350.0;
  double sweep_width_g = 100.0;
  double frequency_ghz = 9.4;
  double receiver_gain = 1.0;
  double power_mw = kReferencePowerMw;
  double modulation_g = kReferenceModulationG;
  double time_constant_s = 0.0;  // of the detector's low-pass; 0: none
  double temperature_k = kReferenceTemperatureK;  // of the sample, as the cryostat holds it
  std::vector<EprSpecies> sample = {nitroxideSpecies(), dpphSpecies()};

  double noise_v = 0.02;          // standard deviation of the white noise per conversion
  uint64_t seed = 1;              // of the noise and of the drift's phases
  double drift_v = 0.15;          // amplitude of the slow baseline drift
  double drift_period_s = 700.0;  // its main period; scans minutes apart see different baselines

  double g_marker = 2.0023;           // the g-marker pulses (input bit 5) at this g-value
  double field_marker_step_g = 10.0;  // field-marker pulses (input bit 6) at multiples of this
  double marker_half_width_g = 0.25;  // a marker line is high this close to its field

  // Bruker internal scan.
  int64_t bruker_return_ns = 2'000'000'000;  // from the scan-control fall to the scan start
  int bruker_points = 1024;                  // point-clock periods per scan
  int64_t bruker_point_period_ns = 20'000'000;

  // Varian internal scan.
  int64_t varian_scan_ns = 10'000'000'000;
  int64_t varian_retrace_ns = 1'000'000'000;
  int varian_sweep_clock_pulses = 10'000;  // pulses to counter 2 during one scan

  // The operator presses the scan this long after the program began waiting for one with the
  // spectrometer idle; negative: nobody at the console.
  int64_t operator_reaction_ns = 5'000'000'000;
};

// What the spectrometer is doing at a moment.
struct SpectrometerPhase {
  enum Kind { kExternal, kBrukerScan, kVarianScan, kVarianRetrace } kind = kExternal;
  int64_t scan_start_ns = 0;  // of the scan in progress (Bruker and Varian scans)
  int64_t scan_index = 0;     // Varian: which repetition since counter 2 was loaded
};

struct Spectrometer {
  explicit Spectrometer(const SpectrometerSettings& settings);

  SpectrometerSettings settings;
  SampleSpectrum spectrum;  // the sample's lines at the bridge frequency
  std::mt19937_64 noise_source;
  std::normal_distribution<double> noise{0.0, 1.0};
  double drift_phase[2] = {0, 0};

  // Bruker scan state: the last fall of the scan-control line and whether it still holds.
  bool scan_control_low = false;
  int64_t scan_control_fall_ns = -1;
  int64_t scan_control_rise_ns = -1;   // a rise after the fall ends the scan there
  int64_t bruker_clock_anchor_ns = 0;  // start of the latest Bruker scan (the point clock's phase)

  // Varian internal scans: whether counter 2 is the latest programmed counter, since when.
  bool varian_internal = false;
  int64_t varian_anchor_ns = 0;

  // The detector's low-pass: its output and when it was last read (-1 never).
  double filtered_v = 0;
  int64_t filtered_ns = -1;

  // When the operator last pressed the scan (-1 never); the retrace starts then.
  int64_t operator_scan_ns = -1;

  int64_t varianCycleNs() const { return settings.varian_retrace_ns + settings.varian_scan_ns; }
  int64_t brukerScanNs() const {
    return static_cast<int64_t>(settings.bruker_points) * settings.bruker_point_period_ns;
  }
};

// Rebuilds the prepared spectrum after the sample or the frequency changed.
void updateSample(Spectrometer& s);

// Scan-control line changes (digital output bit 0 of card 1).
void scanControlChanged(Spectrometer& s, bool level, int64_t now_ns);
// Timer programming: counter 2 (or 0 and 1) received a count.
void sweepDividerLoaded(Spectrometer& s, int64_t now_ns);
void pointClockLoaded(Spectrometer& s);
// The program has been waiting for a scan to start since `waiting_since_ns` (it polls the busy
// line): an idle spectrometer gets its scan pressed once the operator's reaction time is over.
void programAwaitsScan(Spectrometer& s, int64_t waiting_since_ns, int64_t now_ns);

SpectrometerPhase spectrometerPhase(const Spectrometer& s, int64_t now_ns);
bool spectrometerBusy(const Spectrometer& s, int64_t now_ns);
// The field at a moment, given analogue output 1's code (followed outside internal scans).
double fieldAt(const Spectrometer& s, int64_t now_ns, uint16_t sweep_code);
// Field of an analogue output 1 code: code 0 the low end of the sweep, 4096 the high end.
double fieldOfSweepCode(const SpectrometerSettings& s, double code);

// Bruker point clock (input bit 1): high in the first half of each period from the latest scan
// start. `edges` receives the rising edges since that start.
bool brukerPointClock(const Spectrometer& s, int64_t now_ns, int64_t* edges, int64_t* anchor);
// Pulses of the sweep clock into counter 2 during the Varian scan in progress.
int64_t varianSweepPulses(const Spectrometer& s, const SpectrometerPhase& phase, int64_t now_ns);

// Signal volts at the detector output for a field and a moment: lines times gain (and the
// modulation, power and temperature against their reference values, a decaying species down by
// its decay since the clock's start), the slow baseline drift and one draw of white noise,
// through the console's time constant.
double detectorVolts(Spectrometer& s, double field_g, int64_t now_ns);
bool gMarkerHigh(const Spectrometer& s, double field_g);
bool fieldMarkerHigh(const Spectrometer& s, double field_g);

}  // namespace tavi
