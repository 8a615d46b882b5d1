// tavi.fit_lines and tavi.fit_hyperfine: the EPR ANALYSIS MENU's fits over a range of the
// spectrum's array, the interpreter free while they run.
#include <pybind11/stl.h>

#include <cmath>

#include "analysis/analysis_dialogue.h"
#include "analysis/hyperfine_fit.h"
#include "analysis/line_fit.h"
#include "binding.h"

namespace tavi::python {

namespace {

LineShape shapeOf(const std::string& name) {
  if (name == "lorentzian") return LineShape::lorentzian;
  if (name == "gaussian") return LineShape::gaussian;
  if (name == "pseudo-voigt") return LineShape::pseudoVoigt;
  throw py::value_error("shape is 'lorentzian', 'gaussian' or 'pseudo-voigt', not '" + name + "'");
}

// The menu's own refusal of a header without a field axis, for a spectrum.
void fieldAxisOrFail(const Array& a) {
  const ArrayHeader& h = a.header;
  if (h.fieldCenter == 0 || h.fieldSweep == 0 || h.frequency == 0 || h.lastPoint <= 0)
    fail("Field axis not set: the header needs field_center, field_sweep and frequency");
}

void failedFit(FitStatus status) {
  if (status != FitStatus::fitted) fail(analysis_dialogue::fitFailure(status));
}

py::array_t<double> arrayOfVector(const std::vector<double>& v) {
  return py::array_t<double>(v.size(), v.data());
}

template <typename Result>
void curves(py::class_<Result>& c) {
  c.def_property_readonly("curve", [](const Result& r) { return arrayOfVector(r.fit.curve); },
                          "The fitted curve, baseline included, at points first..last (counts).")
      .def_property_readonly("residual", [](const Result& r) { return arrayOfVector(r.fit.residual); },
                             "Data minus curve at points first..last.")
      .def_property_readonly("residual_rms", [](const Result& r) { return r.fit.residualRms; })
      .def_property_readonly("points", [](const Result& r) { return r.fit.points; })
      .def_property_readonly("iterations", [](const Result& r) { return r.fit.iterations; })
      .def_readonly("baseline", &Result::baseline)
      .def_property_readonly("verdict", [](const Result& r) { return r.fit.verdict; },
                             "The residual judged against the noise of the data.")
      .def_property_readonly("names", [](const Result& r) { return r.fit.names; },
                             "The free parameters, in the covariance's order.")
      .def_property_readonly(
          "covariance",
          [](const Result& r) {
            const size_t n = r.fit.names.size();
            py::array_t<double> c({n, n});
            std::copy(r.fit.covariance.begin(), r.fit.covariance.end(), c.mutable_data());
            return c;
          },
          "The covariance of the free parameters (names), in the model's units.")
      .def_readonly("another_minimum", &Result::anotherMinimum,
                    "The other minimum the menu's report names, when a second start found one; else empty.")
      .def_property_readonly("baseline_curve", [](const Result& r) { return arrayOfVector(r.fit.baseline); },
                             "The straight baseline alone at points first..last.");
}

}  // namespace

void bindFits(py::module_& m) {
  py::class_<Verdict>(m, "Verdict", "A fit's residual against the noise measured from the data.")
      .def_property_readonly("kind", [](const Verdict& v) {
        switch (v.kind) {
          case VerdictKind::describes: return "describes";
          case VerdictKind::misfit: return "misfit";
          case VerdictKind::withinNoise: return "within noise";
        }
        return "within noise";
      }, "'describes', 'misfit' or 'within noise'.")
      .def_readonly("noise", &Verdict::noise, "RMS noise of the data, counts.")
      .def_readonly("reduced_chi_square", &Verdict::reducedChiSquare)
      .def_readonly("ratio", &Verdict::ratio, "Residual over noise.")
      .def_readonly("significance", &Verdict::significance)
      .def_readonly("line", &Verdict::line, "The verdict as the menu's report prints it.");
  py::class_<Estimate>(m, "Estimate",
                       "A fitted value and its standard error (nan where the data do not fix it).")
      .def_readonly("value", &Estimate::value)
      .def_readonly("error", &Estimate::error)
      .def_readonly("at_bound", &Estimate::atBound,
                    "The fit ended at a bound of the value's range and fixed it there (no error).")
      .def("__iter__", [](const Estimate& e) { return py::iter(py::make_tuple(e.value, e.error)); })
      .def("__repr__", [](const Estimate& e) {
        return "<tavi.Estimate " + std::to_string(e.value) + " +- " + std::to_string(e.error) + ">";
      });
  py::class_<FittedBaseline>(m, "FittedBaseline",
                             "The straight baseline: offset (counts) at the range's middle field, slope (counts per G).")
      .def_readonly("offset", &FittedBaseline::offset)
      .def_readonly("slope", &FittedBaseline::slope);
  py::class_<FittedLine>(m, "FittedLine", "One fitted derivative line.")
      .def_readonly("centre", &FittedLine::centre, "B0, G.")
      .def_readonly("g", &FittedLine::g)
      .def_readonly("width", &FittedLine::widthPp, "Peak-to-peak width, G.")
      .def_readonly("area", &FittedLine::area, "counts x G^2, comparable with the double integral.")
      .def_readonly("fraction", &FittedLine::fraction, "Lorentzian fraction (pseudo-Voigt).");
  py::class_<LineFitResult> lines(m, "LineFit", "The result of fit_lines.");
  lines.def_readonly("lines", &LineFitResult::lines);
  curves(lines);
  py::class_<FittedCoupling>(m, "FittedCoupling", "A fitted hyperfine coupling.")
      .def_readonly("gauss", &FittedCoupling::gauss, "a, G.")
      .def_readonly("megahertz", &FittedCoupling::megahertz, "a x g x muB / h, MHz.");
  py::class_<HyperfineFitResult> hyperfine(m, "HyperfineFit", "The result of fit_hyperfine.");
  hyperfine.def_readonly("centre", &HyperfineFitResult::centre, "B0, G.")
      .def_readonly("g", &HyperfineFitResult::g)
      .def_readonly("width", &HyperfineFitResult::widthPp, "Peak-to-peak width of every line, G.")
      .def_readonly("area", &HyperfineFitResult::area, "The whole pattern, counts x G^2.")
      .def_readonly("fraction", &HyperfineFitResult::fraction)
      .def_readonly("couplings", &HyperfineFitResult::couplings, "By group.");
  curves(hyperfine);

  m.def(
      "set_fit_threads",
      [](int threads) {
        if (threads < 0) throw py::value_error("threads is 0 (as the work allows) or more");
        limitFitThreads(threads);
      },
      py::arg("threads"),
      "The most solver threads one fit in this process takes; 0 (the default): as many as the "
      "fit's work and the CPUs allow. Processes that each fit on one CPU side by side set 1.");

  m.def(
      "fit_lines",
      [](const Spectrum& s, int count, const std::string& shape, std::optional<std::vector<py::dict>> starts,
         std::optional<int> first, std::optional<int> last, int maxIterations) {
        const Array a = arrayOf(s);
        fieldAxisOrFail(a);
        const Range r = rangeOf(a, first, last);
        if (count < 1 || count > kMostFittedLines)
          throw py::value_error("lines must lie from 1 to " + std::to_string(kMostFittedLines));
        LineFitRequest request;
        request.lines = count;
        request.shape = shapeOf(shape);
        request.maxIterations = maxIterations;
        if (starts) {
          if (static_cast<int>(starts->size()) != count)
            throw py::value_error("starts must give one dict for each line");
          for (const py::dict& d : *starts) {
            LineStart start;
            start.centre = py::cast<double>(d["centre"]);
            start.widthPp = py::cast<double>(d["width"]);
            start.area = py::cast<double>(d["area"]);
            if (d.contains("fraction")) start.fraction = py::cast<double>(d["fraction"]);
            request.starts.push_back(start);
          }
        }
        LineFitResult result;
        {
          py::gil_scoped_release release;
          result = fitLines(SpectrumRange{a.samples, &a.header, r.first, r.last}, request);
        }
        failedFit(result.status);
        return result;
      },
      py::arg("spectrum"), py::arg("lines") = 1, py::arg("shape") = "pseudo-voigt",
      py::arg("starts") = py::none(), py::arg("first") = py::none(), py::arg("last") = py::none(),
      py::arg("max_iterations") = 200,
      R"(Fit lines: 1 to 4 derivative lines ('lorentzian', 'gaussian' or 'pseudo-voigt') and a
straight baseline over first..last. starts: one dict a line with centre (G), width (peak to peak,
G), area (counts x G^2) and, for the pseudo-Voigt, fraction; by default read off the data.
Raises TaviError with the menu's message when nothing is fitted.)");

  m.def(
      "fit_hyperfine",
      [](const Spectrum& s, const std::vector<py::tuple>& groups, const std::string& shape, double centre,
         double width, double fraction, std::optional<int> first, std::optional<int> last, int maxIterations) {
        const Array a = arrayOf(s);
        fieldAxisOrFail(a);
        const Range r = rangeOf(a, first, last);
        if (groups.empty() || static_cast<int>(groups.size()) > kMostNuclearGroups)
          throw py::value_error("groups must give 1 to " + std::to_string(kMostNuclearGroups) + " groups");
        HyperfineFitRequest request;
        request.shape = shapeOf(shape);
        request.centre = centre;
        request.widthPp = width;
        request.fraction = fraction;
        request.maxIterations = maxIterations;
        for (const py::tuple& t : groups) {
          if (t.size() != 3) throw py::value_error("a group is (nuclei, spin I, start value of a in G)");
          NuclearGroup g;
          g.count = py::cast<int>(t[0]);
          const double twice = 2 * py::cast<double>(t[1]);
          if (g.count < 1 || g.count > kMostEquivalentNuclei)
            throw py::value_error("a group holds 1 to " + std::to_string(kMostEquivalentNuclei) + " nuclei");
          if (twice != std::round(twice) || twice < 1 || twice > kHighestTwiceSpin)
            throw py::value_error("a nuclear spin I is a half-integer from 0.5 to 3.5");
          g.twiceSpin = static_cast<int>(twice);
          g.coupling = py::cast<double>(t[2]);
          request.groups.push_back(g);
        }
        HyperfineFitResult result;
        {
          py::gil_scoped_release release;
          result = fitHyperfinePattern(SpectrumRange{a.samples, &a.header, r.first, r.last}, request);
        }
        failedFit(result.status);
        return result;
      },
      py::arg("spectrum"), py::arg("groups"), py::arg("shape") = "pseudo-voigt", py::arg("centre") = 0.0,
      py::arg("width") = 0.0, py::arg("fraction") = 0.5, py::arg("first") = py::none(),
      py::arg("last") = py::none(), py::arg("max_iterations") = 200,
      R"(Fit hyperfine pattern: an isotropic first-order pattern of 1 to 3 groups, each
(nuclei, spin I, start value of a in G), one centre, width and shape for every line. centre and
width 0 take their starts from the data. Raises TaviError with the menu's message when nothing is
fitted.)");
}

}  // namespace tavi::python
