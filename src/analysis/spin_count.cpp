#include "analysis/spin_count.h"

#include <cmath>
#include <vector>

#include "parameters/field_axis.h"
#include "physics/constants.h"

namespace tavi {
namespace {

// The first value a spectrum lacks, in the order of the formula.
std::optional<SpinCountNeed> lacking(const Workspace& ws, const SpinCountSpectrum& s) {
  const ArrayHeader& h = ws.ArrayHeaders[s.array];
  if (s.first < 0 || s.last > h.lastPoint || s.last <= s.first || s.endPoints < 1 ||
      s.endPoints > static_cast<double>(s.last - s.first) / 2 - 1)
    return SpinCountNeed::range;
  if (h.fieldSweep == 0) return SpinCountNeed::fieldSweep;
  if (h.recGain == 0) return SpinCountNeed::receiverGain;
  if (h.modAmp == 0) return SpinCountNeed::modulationAmplitude;
  if (h.power == 0) return SpinCountNeed::power;
  if (h.frequency == 0) return SpinCountNeed::frequency;
  if (h.fieldCenter == 0) return SpinCountNeed::fieldCenter;
  if (!(s.spin > 0)) return SpinCountNeed::spin;
  if (!(s.temperature > 0)) return SpinCountNeed::temperature;
  if (!(s.qualityFactor > 0)) return SpinCountNeed::qualityFactor;
  return std::nullopt;
}

DoubleIntegral integralOf(const Workspace& ws, const SpinCountSpectrum& s) {
  const auto row = ws.SpectrumData.begin() + static_cast<std::ptrdiff_t>(s.array) * (ws.MaxPoint + 1);
  return doubleIntegralOf(std::vector<int16_t>(row, row + ws.MaxPoint + 1), ws.ArrayHeaders[s.array],
                          PointRange{s.first, s.last}, s.endPoints);
}

}  // namespace

SpinCount countSpins(const Workspace& ws, const SpinCountRequest& request) {
  SpinCount count;
  const auto refuse = [&](const SpinCountSpectrum& s, SpinCountNeed need) {
    count.refusal = SpinCountRefusal{s.array, &s == &request.standard, need};
    return count;
  };
  for (const SpinCountSpectrum* s : {&request.sample, &request.standard}) {
    if (s->array < 0 || s->array > ws.MaxArray) return refuse(*s, SpinCountNeed::range);
    if (const auto need = lacking(ws, *s)) return refuse(*s, *need);
  }
  if (!(request.standardSpins > 0)) return refuse(request.standard, SpinCountNeed::standardSpins);
  if (request.sampleVolume && !(*request.sampleVolume > 0))
    return refuse(request.sample, SpinCountNeed::sampleVolume);

  for (const SpinCountSpectrum* s : {&request.sample, &request.standard}) {
    const DoubleIntegral di = integralOf(ws, *s);
    if (!di.settled) return refuse(*s, SpinCountNeed::settledBaseline);
    if (di.integral.value == 0) return refuse(*s, SpinCountNeed::doubleIntegral);
    (s == &request.sample ? count.sampleIntegral : count.standardIntegral) = di;
  }

  const ArrayHeader& h = ws.ArrayHeaders[request.sample.array];
  const ArrayHeader& hs = ws.ArrayHeaders[request.standard.array];
  const SpinCountSpectrum& s = request.sample;
  const SpinCountSpectrum& st = request.standard;
  // g at each centre field, as the cursors read it there.
  count.sampleG = h.frequency * static_cast<double>(kGFactor) / h.fieldCenter;
  count.standardG = hs.frequency * static_cast<double>(kGFactor) / hs.fieldCenter;
  count.spins = request.standardSpins *
                (static_cast<double>(count.sampleIntegral.integral.value) /
                 count.standardIntegral.integral.value) *
                (static_cast<double>(hs.recGain) / h.recGain) * (static_cast<double>(hs.modAmp) / h.modAmp) *
                std::sqrt(static_cast<double>(hs.power) / h.power) * (count.standardG / count.sampleG) *
                (st.spin * (st.spin + 1) / (s.spin * (s.spin + 1))) * (s.temperature / st.temperature) *
                (st.qualityFactor / s.qualityFactor);
  if (request.sampleVolume) {
    const double litres = *request.sampleVolume * 1e-6;
    count.concentration = count.spins / kAvogadroConstant / litres * 1e6;
  }
  return count;
}

}  // namespace tavi
