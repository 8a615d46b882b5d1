// The DATA MANIPULATION MENU's computations that make sense outside it: baseline, integral,
// double integral, smoothing and peaks, run by the menu's own code on a workspace that holds the
// spectrum's array, with the cursors on the range asked for.
#include <pybind11/stl.h>

#include <cmath>

#include "binding.h"
#include "manipulation/analysis.h"

namespace tavi::python {

namespace {

// What the menu's dialogue asks the operator, here a refusal: the baseline that does not settle.
constexpr const char* kNotConverging = "Baseline offset apparently is not converging.";

int endPointsWithin(const Workspace& ws, int n) {
  const float bound = endPointBound(ws);
  if (bound < 1) fail("The cursors are too close together for a baseline: nothing is changed.");
  if (n < 1 || n > bound)
    throw py::value_error("end_points must lie from 1 to " + std::to_string(static_cast<int>(bound)));
  return n;
}

// The menu's passes until both averages settle; the point where the menu would ask whether to
// go on is a refusal.
bool settle(Workspace& ws, int n) {
  ConvergenceWatch watch;
  bool clipped = false;
  for (;;) {
    const BaselineAverages a = baselinePass(ws, 0, n);
    clipped = clipped || a.clipped;
    if (watch.stalled(a)) fail(kNotConverging);
    if (baselineSettled(a)) return clipped;
  }
}

std::string range(const Range& r) {
  return "points " + std::to_string(r.first) + " to " + std::to_string(r.last);
}

struct Prepared {
  Array array;
  Range range;
  Workspace ws;
};

void prepare(Prepared& p, const Spectrum& s, std::optional<int> first, std::optional<int> last) {
  p.array = arrayOf(s);
  p.range = rangeOf(p.array, first, last);
  fillWorkspace(p.ws, {&p.array}, p.range.first, p.range.last);
}

}  // namespace

void bindManipulation(py::module_& m) {
  using OptInt = std::optional<int>;
  const auto first = py::arg("first") = py::none();
  const auto last = py::arg("last") = py::none();

  m.def(
      "baseline",
      [](const Spectrum& s, int endPoints, OptInt f, OptInt l) {
        Prepared p;
        prepare(p, s, f, l);
        const int n = endPointsWithin(p.ws, endPoints);
        const bool clipped = settle(p.ws, n);
        Spectrum out = spectrumOfArray(p.ws, 0, s,
                                       "baseline " + std::to_string(n) + " end points, " + range(p.range));
        if (clipped) out.notes.push_back("Values beyond -32768 to 32767 were clipped to that range.");
        return out;
      },
      py::arg("spectrum"), py::arg("end_points"), first, last,
      R"(The straight-baseline correction of Base line adjust: the line through the averages of
end_points points at each end of first..last taken off, pass after pass, until both averages are
below 1. Raises TaviError where the menu would ask whether to go on.)");

  m.def(
      "integrate",
      [](const Spectrum& s, OptInt f, OptInt l) {
        Prepared p;
        prepare(p, s, f, l);
        const float factor = integrateArray(p.ws, 0, 0);
        return py::make_tuple(spectrumOfArray(p.ws, 0, s, "integrate " + range(p.range)), factor);
      },
      py::arg("spectrum"), first, last,
      R"((spectrum, factor): the running integral of Integrate an array over first..last, scaled
onto 32767 counts, and its factor (running-sum units of one count).)");

  m.def(
      "smooth",
      [](const Spectrum& s, double points, OptInt f, OptInt l) {
        if (!(points >= 3 && points <= 25)) throw py::value_error("points must lie from 3 to 25");
        Prepared p;
        prepare(p, s, f, l);
        const int n = smoothingWindow(static_cast<float>(points));
        smoothArray(p.ws, 0, n);
        return spectrumOfArray(p.ws, 0, s, "smooth " + std::to_string(n) + " points, " + range(p.range));
      },
      py::arg("spectrum"), py::arg("points"), first, last,
      R"(Smooth data in an array: the window of points (3 to 25; rounded, an even count one less)
with the program's integer weights (smoothing_weights) over first..last.)");

  m.def(
      "smoothing_weights",
      [](double points) {
        if (!(points >= 3 && points <= 25)) throw py::value_error("points must lie from 3 to 25");
        const int n = smoothingWindow(static_cast<float>(points));
        const int h = (n - 1) / 2;
        const SmoothingRow row = smoothingRow(h);
        py::array_t<int32_t> w(n);
        for (int j = -h; j <= h; ++j) w.mutable_data()[j + h] = row.weights[std::abs(j)];
        return py::make_tuple(w, row.normaliser);
      },
      py::arg("points"),
      "(weights, normaliser) of the smoothing window of points, across the whole window.");

  py::class_<DoubleIntegral>(m, "DoubleIntegral", "The double integral and its two factors.")
      .def_property_readonly("value", [](const DoubleIntegral& d) { return d.integral.value; },
                             "In counts x G^2 where the header has a sweep, else counts x point^2.")
      .def_property_readonly("unit", [](const DoubleIntegral& d) {
        return d.integral.inGauss ? "counts x G^2" : "counts x point^2";
      })
      .def_readonly("f1", &DoubleIntegral::f1, "The first integral's factor.")
      .def_readonly("f2", &DoubleIntegral::f2, "The second integral's factor.")
      .def_property_readonly("product", [](const DoubleIntegral& d) { return d.f1 * d.f2; },
                             "f1 x f2, the menu's 'Value of double integral'.")
      .def("__repr__", [](const DoubleIntegral& d) {
        return "<tavi.DoubleIntegral " + std::to_string(d.integral.value) +
               (d.integral.inGauss ? " counts x G^2>" : " counts x point^2>");
      });

  m.def(
      "double_integral",
      [](const Spectrum& s, int endPoints, OptInt f, OptInt l) {
        Prepared p;
        prepare(p, s, f, l);
        const int n = endPointsWithin(p.ws, endPoints);
        const DoubleIntegral d = doubleIntegralOf(p.array.samples, p.array.header,
                                                  PointRange{p.range.first, p.range.last}, n);
        if (!d.settled) fail(kNotConverging);
        return d;
      },
      py::arg("spectrum"), py::arg("end_points"), first, last,
      R"(Calculate a double integral: baseline, first integral, baseline again and second
integral over first..last, with end_points points at each end for the baselines.)");

  py::class_<Peaks>(m, "Peaks", "The largest and smallest sample and where each first lies.")
      .def_readonly("maximum", &Peaks::maximum)
      .def_readonly("maximum_at", &Peaks::maximumAt)
      .def_readonly("minimum", &Peaks::minimum)
      .def_readonly("minimum_at", &Peaks::minimumAt)
      .def("__repr__", [](const Peaks& p) {
        return "<tavi.Peaks maximum " + std::to_string(p.maximum) + " at " + std::to_string(p.maximumAt) +
               ", minimum " + std::to_string(p.minimum) + " at " + std::to_string(p.minimumAt) + ">";
      });

  m.def(
      "peaks",
      [](const Spectrum& s, OptInt f, OptInt l) {
        Prepared p;
        prepare(p, s, f, l);
        return findPeaks(p.ws, 0);
      },
      py::arg("spectrum"), first, last, "Peak heights: the samples' maximum and minimum over first..last.");
}

}  // namespace tavi::python
