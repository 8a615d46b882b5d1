// tavi.spin_count and tavi.signal_to_noise, by the analysis menu's own computations.
#include <pybind11/stl.h>

#include "analysis/signal_noise.h"
#include "analysis/spin_count.h"
#include "binding.h"

namespace tavi::python {

namespace {

std::string refusalText(const SpinCountRefusal& r) {
  const std::string of = r.standard ? "the standard" : "the sample";
  switch (r.need) {
    case SpinCountNeed::receiverGain: return "Receiver gain of " + of + " is not set";
    case SpinCountNeed::modulationAmplitude: return "Modulation amplitude of " + of + " is not set";
    case SpinCountNeed::power: return "Power of " + of + " is not set";
    case SpinCountNeed::frequency:
    case SpinCountNeed::fieldCenter:
    case SpinCountNeed::fieldSweep:
      return "Field axis not set for " + of + ": the header needs field_center, field_sweep and frequency";
    case SpinCountNeed::spin: return "The spin S of " + of + " must be above 0";
    case SpinCountNeed::temperature: return "The temperature ratio must be above 0";
    case SpinCountNeed::qualityFactor: return "The Q ratio must be above 0";
    case SpinCountNeed::standardSpins: return "The number of spins in the standard must be above 0";
    case SpinCountNeed::sampleVolume: return "The sample volume must be above 0";
    case SpinCountNeed::range: return "The range or the end points do not fit " + of + ".";
    case SpinCountNeed::settledBaseline: return "A baseline of " + of + " does not settle: nothing is counted.";
    case SpinCountNeed::doubleIntegral: return "The double integral of " + of + " is 0: nothing is counted.";
    case SpinCountNeed::positiveIntegral:
      return r.standard ? "the standard's double integral is negative: no signal, or a baseline to correct"
                        : "the sample's double integral is negative: no signal, or a baseline to correct";
  }
  return "The values of " + of + " cannot be counted.";
}

}  // namespace

void bindCounts(py::module_& m) {
  py::class_<SpinCount>(m, "SpinCount", "The spins of a sample against a standard.")
      .def_readonly("spins", &SpinCount::spins)
      .def_readonly("concentration", &SpinCount::concentration, "umol/L, with a sample volume; else None.")
      .def_readonly("sample_integral", &SpinCount::sampleIntegral, "Of the sample's 16-bit samples.")
      .def_readonly("standard_integral", &SpinCount::standardIntegral)
      .def_readonly("sample_value_integral", &SpinCount::sampleValueIntegral,
                    "Of the sample's values: the integral times what one sample stands for.")
      .def_readonly("standard_value_integral", &SpinCount::standardValueIntegral)
      .def_readonly("sample_g", &SpinCount::sampleG)
      .def_readonly("standard_g", &SpinCount::standardG);

  m.def(
      "spin_count",
      [](const Spectrum& sample, const Spectrum& standard, double standardSpins, int endPoints,
         std::optional<int> first, std::optional<int> last, double spin, double standardSpin,
         double temperatureRatio, double qRatio, std::optional<double> volume) {
        const Array a = arrayOf(sample), b = arrayOf(standard);
        const Range r = rangeOf(a, first, last);
        rangeOf(b, r.first, r.last);
        SpinCountRequest request;
        request.sample = {0, r.first, r.last, endPoints, spin, temperatureRatio, qRatio};
        request.standard = {1, r.first, r.last, endPoints, standardSpin, 1, 1};
        request.standardSpins = standardSpins;
        request.sampleVolume = volume;
        SpinCount count;
        {
          py::gil_scoped_release release;
          Workspace ws;
          fillWorkspace(ws, {&a, &b}, r.first, r.last);
          count = countSpins(ws, request);
        }
        if (count.refusal) fail(refusalText(*count.refusal));
        return count;
      },
      py::arg("sample"), py::arg("standard"), py::arg("standard_spins"), py::arg("end_points"),
      py::arg("first") = py::none(), py::arg("last") = py::none(), py::arg("spin") = 0.5,
      py::arg("standard_spin") = 0.5, py::arg("temperature_ratio") = 1.0, py::arg("q_ratio") = 1.0,
      py::arg("volume") = py::none(),
      R"(Spin count: the spins of sample against standard (of standard_spins spins), from the two
double integrals over first..last with end_points at each end, the gains, modulation amplitudes,
powers and g-values of the two headers, the spins S, and the sample's temperature and Q over the
standard's. volume (microlitres) gives the concentration.)");

  py::class_<SignalNoise>(m, "SignalNoise", "Peak-to-peak signal over RMS noise about a straight line.")
      .def_readonly("signal", &SignalNoise::signal, "counts")
      .def_readonly("noise", &SignalNoise::noise, "counts")
      .def_readonly("ratio", &SignalNoise::ratio);

  m.def(
      "signal_to_noise",
      [](const Spectrum& s, std::optional<int> first, std::optional<int> last, std::optional<int> noiseFirst,
         std::optional<int> noiseLast) {
        const Array a = arrayOf(s);
        const Range r = rangeOf(a, first, last);
        SignalNoiseRequest request{r.first, r.last, -1, -1};
        if (noiseFirst || noiseLast) {
          if (!noiseFirst || !noiseLast) throw py::value_error("give both noise_first and noise_last, or neither");
          rangeOf(a, noiseFirst, noiseLast);
          request.noiseFirst = *noiseFirst;
          request.noiseLast = *noiseLast;
        }
        const SignalNoise sn = signalToNoise(a.samples, request);
        if (!sn.measured) fail("The noise region holds fewer than 3 points: nothing is measured.");
        return sn;
      },
      py::arg("spectrum"), py::arg("first") = py::none(), py::arg("last") = py::none(),
      py::arg("noise_first") = py::none(), py::arg("noise_last") = py::none(),
      R"(Signal to noise: the peak-to-peak signal over first..last against the RMS noise about the
least-squares line over noise_first..noise_last (by default the first tenth of the points).)");
}

}  // namespace tavi::python
