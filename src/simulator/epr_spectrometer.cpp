#include "simulator/epr_spectrometer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi {

Spectrometer::Spectrometer(const SpectrometerSettings& s) : settings(s), noise_source(s.seed) {
  std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
  drift_phase[0] = phase(noise_source);
  drift_phase[1] = phase(noise_source);
  updateSample(*this);
}

void updateSample(Spectrometer& s) {
  s.spectrum = prepareSpectrum(s.settings.sample, s.settings.frequency_ghz);
}

namespace {

// The Bruker scan that the latest scan-control fall asked for: [start, end), empty if the line
// rose again before the field had returned.
bool brukerScanWindow(const Spectrometer& s, int64_t& start_ns, int64_t& end_ns) {
  if (s.scan_control_fall_ns < 0) return false;
  start_ns = s.scan_control_fall_ns + s.settings.bruker_return_ns;
  end_ns = start_ns + s.brukerScanNs();
  if (s.scan_control_rise_ns > s.scan_control_fall_ns && s.scan_control_rise_ns < end_ns)
    end_ns = s.scan_control_rise_ns;
  return end_ns > start_ns;
}

}  // namespace

void scanControlChanged(Spectrometer& s, bool level, int64_t now_ns) {
  if (level) {
    if (s.scan_control_low) s.scan_control_rise_ns = now_ns;
    s.scan_control_low = false;
    return;
  }
  if (s.scan_control_low) return;
  // The point clock keeps the phase of the last scan that really began.
  int64_t start = 0, end = 0;
  if (brukerScanWindow(s, start, end) && start <= now_ns) s.bruker_clock_anchor_ns = start;
  s.scan_control_low = true;
  s.scan_control_fall_ns = now_ns;
}

void sweepDividerLoaded(Spectrometer& s, int64_t now_ns) {
  s.varian_internal = true;
  s.varian_anchor_ns = now_ns;
}

void pointClockLoaded(Spectrometer& s) { s.varian_internal = false; }

void programAwaitsScan(Spectrometer& s, int64_t waiting_since_ns, int64_t now_ns) {
  const int64_t reaction = s.settings.operator_reaction_ns;
  if (reaction < 0 || now_ns - waiting_since_ns < reaction) return;
  // A Bruker spectrometer asked for its scan by the control line is in REMOTE: not theirs.
  if (s.scan_control_low || spectrometerPhase(s, now_ns).kind != SpectrometerPhase::kExternal)
    return;
  s.operator_scan_ns = now_ns;
}

SpectrometerPhase spectrometerPhase(const Spectrometer& s, int64_t now_ns) {
  SpectrometerPhase phase;
  int64_t start = 0, end = 0;
  if (brukerScanWindow(s, start, end) && now_ns >= start && now_ns < end) {
    phase.kind = SpectrometerPhase::kBrukerScan;
    phase.scan_start_ns = start;
    return phase;
  }
  if (s.varian_internal && now_ns >= s.varian_anchor_ns && s.varianCycleNs() > 0) {
    const int64_t since = now_ns - s.varian_anchor_ns;
    phase.scan_index = since / s.varianCycleNs();
    const int64_t within = since % s.varianCycleNs();
    const int64_t cycle_start = s.varian_anchor_ns + phase.scan_index * s.varianCycleNs();
    if (within < s.settings.varian_retrace_ns) {
      phase.kind = SpectrometerPhase::kVarianRetrace;
    } else {
      phase.kind = SpectrometerPhase::kVarianScan;
      phase.scan_start_ns = cycle_start + s.settings.varian_retrace_ns;
    }
    return phase;
  }
  if (s.operator_scan_ns >= 0 && now_ns >= s.operator_scan_ns) {
    const int64_t since = now_ns - s.operator_scan_ns;
    if (since < s.settings.varian_retrace_ns) {
      phase.kind = SpectrometerPhase::kVarianRetrace;
    } else if (since < s.varianCycleNs()) {
      phase.kind = SpectrometerPhase::kVarianScan;
      phase.scan_start_ns = s.operator_scan_ns + s.settings.varian_retrace_ns;
    }
  }
  return phase;
}

bool spectrometerBusy(const Spectrometer& s, int64_t now_ns) {
  const SpectrometerPhase::Kind kind = spectrometerPhase(s, now_ns).kind;
  return kind == SpectrometerPhase::kBrukerScan || kind == SpectrometerPhase::kVarianScan;
}

double fieldOfSweepCode(const SpectrometerSettings& s, double code) {
  return s.center_field_g + s.sweep_width_g * (code - 2048.0) / 4096.0;
}

double fieldAt(const Spectrometer& s, int64_t now_ns, uint16_t sweep_code) {
  const SpectrometerSettings& c = s.settings;
  const double low_end = c.center_field_g - c.sweep_width_g / 2.0;
  const SpectrometerPhase phase = spectrometerPhase(s, now_ns);
  switch (phase.kind) {
    case SpectrometerPhase::kBrukerScan:
      return low_end + c.sweep_width_g * static_cast<double>(now_ns - phase.scan_start_ns) /
                           static_cast<double>(s.brukerScanNs());
    case SpectrometerPhase::kVarianScan:
      return low_end + c.sweep_width_g * static_cast<double>(now_ns - phase.scan_start_ns) /
                           static_cast<double>(c.varian_scan_ns);
    case SpectrometerPhase::kVarianRetrace:
      return low_end;
    case SpectrometerPhase::kExternal:
      break;
  }
  return fieldOfSweepCode(c, sweep_code);
}

bool brukerPointClock(const Spectrometer& s, int64_t now_ns, int64_t* edges, int64_t* anchor) {
  int64_t origin = s.bruker_clock_anchor_ns;
  int64_t start = 0, end = 0;
  if (brukerScanWindow(s, start, end) && start <= now_ns) origin = start;
  const int64_t period = s.settings.bruker_point_period_ns;
  const int64_t since = now_ns - origin;
  if (anchor) *anchor = origin;
  if (period <= 0 || since < 0) {
    if (edges) *edges = 0;
    return false;
  }
  if (edges) *edges = since / period;
  return since % period < period / 2;
}

int64_t varianSweepPulses(const Spectrometer& s, const SpectrometerPhase& phase, int64_t now_ns) {
  if (phase.kind != SpectrometerPhase::kVarianScan || s.settings.varian_scan_ns <= 0) return 0;
  return (now_ns - phase.scan_start_ns) * s.settings.varian_sweep_clock_pulses /
         s.settings.varian_scan_ns;
}

double detectorVolts(Spectrometer& s, double field_g, int64_t now_ns) {
  const SpectrometerSettings& c = s.settings;
  const double t_s = static_cast<double>(now_ns) * 1e-9;
  const double two_pi = 2.0 * std::numbers::pi;
  double drift = 0;
  if (c.drift_period_s > 0)
    drift =
        c.drift_v * (0.7 * std::sin(two_pi * t_s / c.drift_period_s + s.drift_phase[0]) +
                     0.3 * std::sin(two_pi * t_s / (0.37 * c.drift_period_s) + s.drift_phase[1]));
  const double noise = c.noise_v > 0 ? c.noise_v * s.noise(s.noise_source) : 0.0;
  // At the reference temperature the ratio is exactly 1: the default spectra keep every bit.
  const double lines = signalVoltsAt(s.spectrum, field_g, c.power_mw, c.modulation_g,
                                     kReferencePowerMw, kReferenceModulationG, t_s) *
                       (kReferenceTemperatureK / c.temperature_k);
  const double volts = c.receiver_gain * (lines + noise) + drift;
  if (c.time_constant_s <= 0) return volts;
  // A first-order low-pass, the new input taken as held since the last reading.
  if (s.filtered_ns < 0 || now_ns < s.filtered_ns) {
    s.filtered_v = volts;
  } else {
    const double dt_s = static_cast<double>(now_ns - s.filtered_ns) * 1e-9;
    s.filtered_v += (volts - s.filtered_v) * -std::expm1(-dt_s / c.time_constant_s);
  }
  s.filtered_ns = now_ns;
  return s.filtered_v;
}

bool gMarkerHigh(const Spectrometer& s, double field_g) {
  const double marker = resonanceFieldG(s.settings.g_marker, s.settings.frequency_ghz);
  return std::abs(field_g - marker) <= s.settings.marker_half_width_g;
}

bool fieldMarkerHigh(const Spectrometer& s, double field_g) {
  const double step = s.settings.field_marker_step_g;
  if (step <= 0) return false;
  const double r = std::fmod(field_g, step);
  return std::min(r, step - r) <= s.settings.marker_half_width_g;
}

}  // namespace tavi
