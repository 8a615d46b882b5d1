#include "analysis/spin_count.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interchange/workstation_files.h"
#include "parameters/field_axis.h"
#include "physics/constants.h"

namespace tavi {
namespace {

// The first value a spectrum lacks, in the order of the formula.
std::optional<SpinCountNeed> lacking(const ArrayHeader& h, int size, const SpinCountSpectrum& s) {
  if (s.first < 0 || s.last > h.lastPoint || s.last >= size || s.last <= s.first ||
      s.endPoints < 1 || s.endPoints > static_cast<double>(s.last - s.first) / 2 - 1)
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

}  // namespace

void clipToArray(SpinCountSpectrum& s, int left, int right, int lastPoint) {
  s.first = std::min({left, right, lastPoint});
  s.last = std::min(std::max(left, right), lastPoint);
}

SpinCount countSpins(std::span<const int16_t> sample, const ArrayHeader& sampleHeader,
                     std::span<const int16_t> standard, const ArrayHeader& standardHeader,
                     const SpinCountRequest& request) {
  SpinCount count;
  const auto refuse = [&](const SpinCountSpectrum& s, SpinCountNeed need) {
    count.refusal = SpinCountRefusal{s.array, &s == &request.standard, need};
    return count;
  };
  const struct {
    const SpinCountSpectrum& request;
    std::span<const int16_t> samples;
    const ArrayHeader& header;
  } both[] = {{request.sample, sample, sampleHeader}, {request.standard, standard, standardHeader}};
  for (const auto& s : both)
    if (const auto need = lacking(s.header, static_cast<int>(s.samples.size()), s.request))
      return refuse(s.request, *need);
  if (!(request.standardSpins > 0)) return refuse(request.standard, SpinCountNeed::standardSpins);
  if (request.sampleVolume && !(*request.sampleVolume > 0))
    return refuse(request.sample, SpinCountNeed::sampleVolume);

  for (const auto& s : both) {
    const DoubleIntegral di =
        doubleIntegralOf(std::vector<int16_t>(s.samples.begin(), s.samples.end()), s.header,
                         PointRange{s.request.first, s.request.last}, s.request.endPoints);
    if (!di.settled) return refuse(s.request, SpinCountNeed::settledBaseline);
    if (di.integral.value == 0) return refuse(s.request, SpinCountNeed::doubleIntegral);
    const bool ofSample = &s.request == &request.sample;
    (ofSample ? count.sampleIntegral : count.standardIntegral) = di;
    // The integral is linear in the samples: of the values it is the factor times that.
    const double factor = interchange::valueFactorOf(s.header);
    (ofSample ? count.sampleValueFactor : count.standardValueFactor) = factor;
    (ofSample ? count.sampleValueIntegral : count.standardValueIntegral) = factor * di.integral.value;
  }
  // A negative absorption is no number of spins: a ratio of two would still look like one.
  for (const auto& s : both)
    if ((&s.request == &request.sample ? count.sampleValueIntegral : count.standardValueIntegral) < 0)
      return refuse(s.request, SpinCountNeed::positiveIntegral);

  const ArrayHeader& h = sampleHeader;
  const ArrayHeader& hs = standardHeader;
  const SpinCountSpectrum& s = request.sample;
  const SpinCountSpectrum& st = request.standard;
  // g at each centre field, as the cursors read it there.
  count.sampleG = h.frequency * static_cast<double>(kGFactor) / h.fieldCenter;
  count.standardG = hs.frequency * static_cast<double>(kGFactor) / hs.fieldCenter;
  count.spins = request.standardSpins * (count.sampleValueIntegral / count.standardValueIntegral) *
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

SpinCount countSpins(const Workspace& ws, const SpinCountRequest& request) {
  for (const SpinCountSpectrum* s : {&request.sample, &request.standard})
    if (s->array < 0 || s->array > ws.MaxArray) {
      SpinCount count;
      count.refusal = SpinCountRefusal{s->array, s == &request.standard, SpinCountNeed::range};
      return count;
    }
  const auto row = [&](int a) {
    return std::span<const int16_t>(&ws.SpectrumData[static_cast<size_t>(a) * (ws.MaxPoint + 1)],
                                    static_cast<size_t>(ws.MaxPoint) + 1);
  };
  return countSpins(row(request.sample.array), ws.ArrayHeaders[request.sample.array],
                    row(request.standard.array), ws.ArrayHeaders[request.standard.array], request);
}

}  // namespace tavi
