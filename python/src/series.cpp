// tavi.fit_series: the EPR ANALYSIS MENU's series experiments (power saturation, modulation
// series, kinetics, temperature series) over spectra, by the menu's own measuring and fitting.
#include <pybind11/stl.h>

#include "analysis/series.h"
#include "binding.h"

namespace tavi::python {

void bindSeries(py::module_& m) {
  py::class_<SeriesPoint>(m, "SeriesPoint", "One spectrum of a series, measured.")
      .def_readonly("index", &SeriesPoint::array, "Its place among the spectra given, from 0.")
      .def_readonly("quantity", &SeriesPoint::quantity, "mW, G, s or K.")
      .def_readonly("value", &SeriesPoint::value, "The double integral (values x G^2) or peak-to-peak amplitude.")
      .def_readonly("uncertainty", &SeriesPoint::uncertainty, "The value's, from the spectrum's noise.")
      .def_readonly("width", &SeriesPoint::width, "Peak-to-peak width, G.");
  py::class_<SeriesFigure>(m, "SeriesFigure", "A figure of a series law.")
      .def_readonly("name", &SeriesFigure::name)
      .def_readonly("unit", &SeriesFigure::unit)
      .def_readonly("estimate", &SeriesFigure::estimate);
  py::class_<SeriesModel>(m, "SeriesModel", "One law fitted to the series.")
      .def_readonly("name", &SeriesModel::name)
      .def_readonly("formula", &SeriesModel::formula)
      .def_readonly("usable", &SeriesModel::usable)
      .def_readonly("figures", &SeriesModel::figures)
      .def_property_readonly("covariance", [](const SeriesModel& s) {
        const size_t n = s.figures.size();
        py::array_t<double> c({n, n});
        if (s.covariance.size() == n * n) std::copy(s.covariance.begin(), s.covariance.end(), c.mutable_data());
        return c;
      }, "Of the figures, in their order.")
      .def_property_readonly("curve", [](const SeriesModel& s) { return py::array_t<double>(s.curve.size(), s.curve.data()); })
      .def_property_readonly("residual", [](const SeriesModel& s) { return py::array_t<double>(s.residual.size(), s.residual.data()); })
      .def_readonly("residual_rms", &SeriesModel::residualRms)
      .def_property_readonly("verdict", [](const SeriesModel& s) { return s.verdict.line; },
                             "The residual against each point's uncertainty, as the menu says it.");
  py::class_<SeriesResult>(m, "SeriesFit", "A series fitted by the law(s) of its kind.")
      .def_readonly("points", &SeriesResult::points, "In the order of their quantity.")
      .def_readonly("models", &SeriesResult::models, "The law, or the laws tried, best first.")
      .def_readonly("derived", &SeriesResult::derived, "The figures that follow from the fit.")
      .def_property_readonly("csv", [](const SeriesResult& r) { return seriesCsv(r); },
                             "The series as the menu keeps it in CSV.");

  m.def(
      "fit_series",
      [](const std::vector<const Spectrum*>& spectra, const std::string& kind, std::optional<std::vector<double>> quantities,
         const std::string& measure, int endPoints, std::optional<int> first, std::optional<int> last) {
        SeriesKind k = SeriesKind::power;
        if (kind == "modulation") k = SeriesKind::modulation;
        else if (kind == "kinetics") k = SeriesKind::kinetics;
        else if (kind == "temperature") k = SeriesKind::temperature;
        else if (kind != "power") throw py::value_error("kind is 'power', 'modulation', 'kinetics' or 'temperature'");
        SeriesMeasure how = SeriesMeasure::doubleIntegral;
        if (measure == "peak to peak") how = SeriesMeasure::peakToPeak;
        else if (measure != "double integral") throw py::value_error("measure is 'double integral' or 'peak to peak'");
        if (quantities && quantities->size() != spectra.size())
          throw py::value_error("give one quantity for each spectrum");
        if (!quantities && (k == SeriesKind::kinetics || k == SeriesKind::temperature))
          throw py::value_error(kind + " series: give the quantities (s or K), one for each spectrum");
        std::vector<SeriesPoint> points;
        for (size_t i = 0; i < spectra.size(); ++i) {
          const Array a = arrayOf(*spectra[i]);
          const Range r = rangeOf(a, first, last);
          SeriesPoint point;
          if (const auto refusal = measureSpectrum(a.samples, a.header, r.first, r.last, how, endPoints, point))
            fail(spectra[i]->spectra.source + ": " + refusal->reason);
          point.array = static_cast<int>(i);
          point.quantity = quantities ? (*quantities)[i] : k == SeriesKind::power ? a.header.power : a.header.modAmp;
          points.push_back(point);
        }
        SeriesResult result;
        {
          py::gil_scoped_release release;
          result = fitSeries(k, how, std::move(points));
        }
        if (result.refusal) fail(result.refusal->reason);
        return result;
      },
      py::arg("spectra"), py::arg("kind"), py::arg("quantities") = py::none(),
      py::arg("measure") = "double integral", py::arg("end_points") = 10, py::arg("first") = py::none(),
      py::arg("last") = py::none(),
      R"(The series fits of the analysis menu: each spectrum measured over first..last ('double
integral' with end_points, or 'peak to peak'), the series fitted by its kind's law(s):
'power' (saturation; quantities by default each header's power), 'modulation' (by default each
header's modulation amplitude), 'kinetics' (quantities the times in s) or 'temperature'
(quantities in K). Raises TaviError with the menu's reason when a spectrum or the series is
refused.)");
}

}  // namespace tavi::python
