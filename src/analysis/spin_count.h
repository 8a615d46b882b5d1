#pragma once
// The number of spins of a sample against a standard of known spin number, from the double
// integrals of the two derivative spectra (computed as the double integral operation computes
// it) and the conditions of each measurement:
//   N = N_std (DI / DI_std) (G_std / G) (Bm_std / Bm) sqrt(P_std / P) (g_std / g)
//       (S_std (S_std + 1) / (S (S + 1))) (T / T_std) (Q_std / Q)
// G the receiver gain, Bm the modulation amplitude, P the power, g at the centre field, all from
// each array's header; S, T and Q as the operator gives them.
#include <optional>

#include "core/workspace.h"
#include "manipulation/analysis.h"

namespace tavi {

// One of the two spectra: the array, its range and the end points of its baselines.
struct SpinCountSpectrum {
  int array = 0;
  int first = 0;
  int last = 0;
  int endPoints = 1;
  double spin = 0.5;         // S
  double temperature = 0;    // T, K
  double qualityFactor = 0;  // Q of the loaded cavity
};

struct SpinCountRequest {
  SpinCountSpectrum sample;
  SpinCountSpectrum standard;
  double standardSpins = 0;  // N_std
  std::optional<double> sampleVolume;  // microlitres: gives the concentration
};

// What a count needs and may lack: the header's fields, the operator's values, and a double
// integral that could be computed.
enum class SpinCountNeed {
  receiverGain,
  modulationAmplitude,
  power,
  frequency,
  fieldCenter,
  fieldSweep,
  spin,
  temperature,
  qualityFactor,
  standardSpins,
  sampleVolume,
  range,           // the range or the end points do not fit the array
  settledBaseline, // a baseline of the double integral did not settle
  doubleIntegral,  // the double integral came out 0
};

struct SpinCountRefusal {
  int array;  // the array it concerns
  bool standard;  // true: of the standard
  SpinCountNeed need;
};

struct SpinCount {
  std::optional<SpinCountRefusal> refusal;  // set: nothing below holds
  DoubleIntegral sampleIntegral;
  DoubleIntegral standardIntegral;
  double sampleG = 0;
  double standardG = 0;
  double spins = 0;                          // N
  std::optional<double> concentration;       // umol/L, with a sample volume
};

SpinCount countSpins(const Workspace& ws, const SpinCountRequest& request);

}  // namespace tavi
