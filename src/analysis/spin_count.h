#pragma once
// The number of spins of a sample against a standard of known spin number, from the double
// integrals of the two derivative spectra (computed as the double integral operation computes
// it, then taken to the arrays' values: each sample times the factor of its comment's scale
// note) and the conditions of each measurement:
//   N = N_std (DI / DI_std) (G_std / G) (Bm_std / Bm) sqrt(P_std / P) (g_std / g)
//       (S_std (S_std + 1) / (S (S + 1))) (T / T_std) (Q_std / Q)
// G the receiver gain, Bm the modulation amplitude, P the power, g at the centre field, all from
// each array's header; S, T and Q as the operator gives them.
#include <optional>
#include <span>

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
  positiveIntegral,  // the double integral came out negative: no absorption to count
};

struct SpinCountRefusal {
  int array;  // the array it concerns
  bool standard;  // true: of the standard
  SpinCountNeed need;
};

struct SpinCount {
  std::optional<SpinCountRefusal> refusal;  // set: nothing below holds
  DoubleIntegral sampleIntegral;    // of the samples
  DoubleIntegral standardIntegral;
  double sampleValueFactor = 1;     // what one sample stands for (the comment's scale note)
  double standardValueFactor = 1;
  double sampleValueIntegral = 0;   // of the values: the integral times the factor
  double standardValueIntegral = 0;
  double sampleG = 0;
  double standardG = 0;
  double spins = 0;                          // N
  std::optional<double> concentration;       // umol/L, with a sample volume
};

SpinCount countSpins(const Workspace& ws, const SpinCountRequest& request);

// The same over two arrays' samples (each from point 0) and headers, without a workspace; the
// request's array numbers only name the arrays in a refusal.
SpinCount countSpins(std::span<const int16_t> sample, const ArrayHeader& sampleHeader,
                     std::span<const int16_t> standard, const ArrayHeader& standardHeader,
                     const SpinCountRequest& request);

// The range r of the cursors within the points of an array of lastPoint + 1 points, as the fits
// take it: a window reaching beyond the array's data ends at its last point.
void clipToArray(SpinCountSpectrum& s, int left, int right, int lastPoint);

}  // namespace tavi
