// tavi.quantify and tavi.read_calibration: the quantitation's chain of factors and uncertainty
// budget, against a standard or a calibration file (NAME.CAL), as the menu and tavi-quantify
// count.
#include <pybind11/stl.h>

#include <algorithm>
#include <filesystem>

#include "analysis/calibration_file.h"
#include "analysis/quantitation.h"
#include "analysis/quantitation_report.h"
#include "binding.h"
#include "interchange/workstation_files.h"
#include "platform/files/files.h"

namespace tavi::python {

namespace {

// A figure given as a number or as (value, standard uncertainty).
Uncertain uncertainOf(const py::handle& given) {
  if (py::isinstance<py::tuple>(given)) {
    const py::tuple t = py::reinterpret_borrow<py::tuple>(given);
    if (t.size() != 2) throw py::value_error("an uncertain figure is a number or (value, uncertainty)");
    return {py::cast<double>(t[0]), py::cast<double>(t[1])};
  }
  return {py::cast<double>(given), 0};
}

// How one spectrum was measured: the header's gain, power and modulation, then what is given.
struct Side {
  py::object q, temperature, spin, scans, power, modulation, gain;
};

QuantitationSpectrum quantitationSpectrum(const Spectrum& s, const char* whose, std::optional<int> first,
                                          std::optional<int> last, std::optional<int> endPoints,
                                          const Side& side) {
  const interchange::Spectra& data = s.spectra;
  if (!data.hasFieldAxis() || data.header.fieldSweep == 0)
    fail(std::string("the ") + whose + " has no field axis (a centre field and a sweep) to integrate over");
  QuantitationSpectrum out;
  out.label = data.source.empty() ? whose : data.source;
  out.header = data.header;
  // The first block, each sample standing for what the file's values were.
  out.valueFactor = interchange::valueFactorOf(data.header);
  for (int i = 0; i < data.points; ++i) out.values.push_back(data.block(0)[i] * out.valueFactor);
  const int end = data.points - 1;
  out.first = first ? std::clamp(*first, 0, end) : 0;
  out.last = last ? std::clamp(*last, 0, end) : end;
  if (out.first > out.last) throw py::value_error("first must not lie after last");
  out.endPoints = endPoints ? *endPoints : std::max(1, (out.last - out.first + 1) / 20);
  if (out.endPoints < 1) throw py::value_error("end_points must be at least 1");
  MeasurementConditions& c = out.conditions;
  c = conditionsOfHeader(data.header);
  c.q.value = 1;
  if (!side.gain.is_none()) c.gain = uncertainOf(side.gain);
  if (!side.power.is_none()) c.powerMw = uncertainOf(side.power);
  if (!side.modulation.is_none()) c.modulationG = uncertainOf(side.modulation);
  if (!side.q.is_none()) c.q = uncertainOf(side.q);
  if (!side.temperature.is_none()) c.temperatureK = uncertainOf(side.temperature);
  if (!side.spin.is_none()) c.spin = py::cast<double>(side.spin);
  if (!side.scans.is_none()) c.scans = py::cast<int>(side.scans);
  return out;
}

Calibration calibrationFile(const std::string& path) {
  std::string text, error;
  if (const ErrorNumber e = readRegularFile(std::filesystem::absolute(path), 1 << 20, text))
    fail(path + (e == kFileNotFound ? ": no such file" : ": not a regular file of at most 1 MiB, or unreadable"));
  Calibration c;
  if (!parseCalibration(path, text, c, error)) fail(error);
  return c;
}

// A figure the standard alone fixes holds for the sample too, without its error, so that the
// ratio carries that error once (as tavi-quantify takes it).
void mirror(py::object& a, py::object& b) {
  if (!a.is_none() && b.is_none()) b = py::float_(uncertainOf(a).value);
  if (!b.is_none() && a.is_none()) a = py::float_(uncertainOf(b).value);
}

struct Count {
  QuantitationRequest request;
  Quantitation result;
};

}  // namespace

void bindQuantitation(py::module_& m) {
  py::class_<Uncertain>(m, "Uncertain", "A figure and its standard uncertainty.")
      .def_readonly("value", &Uncertain::value)
      .def_readonly("error", &Uncertain::error)
      .def("__iter__", [](const Uncertain& u) { return py::iter(py::make_tuple(u.value, u.error)); });
  py::class_<Calibration>(m, "Calibration", "A spin calibration kept in a NAME.CAL file.")
      .def_readonly("name", &Calibration::name)
      .def_readonly("date", &Calibration::date)
      .def_readonly("resonator", &Calibration::resonator)
      .def_readonly("constant", &Calibration::constant, "Spins per unit of corrected double integral.")
      .def_readonly("uncertainty", &Calibration::uncertainty)
      .def_property_readonly("g_form", [](const Calibration& c) { return std::string(gFormText(c.gForm)); })
      .def_readonly("geometry_given", &Calibration::geometryGiven)
      .def_readonly("power", &Calibration::powerMw, "mW, the standard's.")
      .def_readonly("standard", &Calibration::standard)
      .def_property_readonly("text", [](const Calibration& c) { return calibrationText(c); },
                             "The file's text, as the quantitation writes it.");
  py::class_<ChainFactor>(m, "ChainFactor", "One factor of the chain between double integral and spins.")
      .def_readonly("name", &ChainFactor::name)
      .def_readonly("sample", &ChainFactor::sample)
      .def_readonly("standard", &ChainFactor::standard)
      .def_readonly("ratio", &ChainFactor::ratio);
  py::class_<BudgetSource>(m, "BudgetSource", "One source of the count's uncertainty.")
      .def_readonly("name", &BudgetSource::name)
      .def_readonly("value", &BudgetSource::value)
      .def_readonly("error", &BudgetSource::error)
      .def_readonly("count_effect", &BudgetSource::countEffect, "Relative uncertainty of the count it causes.")
      .def_readonly("count_share", &BudgetSource::countShare)
      .def_readonly("concentration_share", &BudgetSource::concentrationShare);
  py::class_<Count>(m, "Quantitation", "The spins of a sample with their uncertainty budget.")
      .def_property_readonly("spins", [](const Count& c) { return c.result.spins; })
      .def_property_readonly("relative_error", [](const Count& c) { return c.result.countRelativeError; })
      .def_property_readonly("concentration", [](const Count& c) { return c.result.concentrationMicromolar; },
                             "umol/L with its uncertainty, where a volume is known; else None.")
      .def_property_readonly("constant", [](const Count& c) { return c.result.constant; },
                             "Spins per unit of corrected double integral.")
      .def_property_readonly("double_integral", [](const Count& c) { return c.result.sampleIntegral.integral; },
                             "The sample's double integral of its values, value units x G^2.")
      .def_property_readonly("corrected", [](const Count& c) { return c.result.sampleCorrected; })
      .def_property_readonly("chain", [](const Count& c) { return c.result.chain; })
      .def_property_readonly("budget", [](const Count& c) { return c.result.budget; })
      .def_property_readonly("warnings", [](const Count& c) { return c.result.warnings; })
      .def_property_readonly("report", [](const Count& c) { return quantitationReport(c.request, c.result); },
                             "The quantitation's report, line by line.")
      .def_property_readonly("csv", [](const Count& c) { return quantitationCsv(c.request, c.result); },
                             "The report as tavi-quantify --csv writes it.");

  m.def("read_calibration", &calibrationFile, py::arg("path"),
        "A calibration file (NAME.CAL) as the quantitation keeps it. Raises TaviError with the reason "
        "when the file is not one.");

  m.def(
      "quantify",
      [](const Spectrum& sample, std::optional<std::string> calibration, std::optional<Spectrum> standard,
         py::object standardSpins, std::optional<int> endPoints, std::optional<int> first, std::optional<int> last,
         py::object q, py::object temperature, py::object spin, py::object standardQ, py::object standardTemperature,
         py::object standardSpin, py::object volume) {
        if (calibration.has_value() == standard.has_value())
          throw py::value_error("give a calibration file or a standard, one of them");
        Count c;
        if (standard) {
          if (standardSpins.is_none()) throw py::value_error("a standard wants standard_spins");
          mirror(q, standardQ);
          mirror(temperature, standardTemperature);
          mirror(spin, standardSpin);
          c.request.standard = quantitationSpectrum(
              *standard, "standard", first, last, endPoints,
              {standardQ, standardTemperature, standardSpin, py::none(), py::none(), py::none(), py::none()});
          c.request.standardSpins = uncertainOf(standardSpins);
        } else {
          c.request.calibration = calibrationFile(*calibration);
        }
        c.request.sample = quantitationSpectrum(sample, "sample", first, last, endPoints,
                                                {q, temperature, spin, py::none(), py::none(), py::none(), py::none()});
        if (!volume.is_none()) c.request.volumeUl = uncertainOf(volume);
        {
          py::gil_scoped_release release;
          c.result = quantify(c.request);
        }
        if (!c.result.refusal.empty()) fail(c.result.refusal);
        return c;
      },
      py::arg("sample"), py::arg("calibration") = py::none(), py::arg("standard") = py::none(),
      py::arg("standard_spins") = py::none(), py::arg("end_points") = py::none(), py::arg("first") = py::none(),
      py::arg("last") = py::none(), py::arg("q") = py::none(), py::arg("temperature") = py::none(),
      py::arg("spin") = py::none(), py::arg("standard_q") = py::none(),
      py::arg("standard_temperature") = py::none(), py::arg("standard_spin") = py::none(),
      py::arg("volume") = py::none(),
      R"(Quantitation: the spins of the sample against a calibration file (NAME.CAL) or a standard
spectrum of standard_spins spins, by the whole chain of factors (gain, power, modulation, Q,
temperature, spin, g) with the uncertainty budget, as the menu's Quantitation and tavi-quantify
count. Figures may be numbers or (value, uncertainty). The header gives gain, power and
modulation; q 1, temperature 295 K and spin 1/2 unless given; a figure given for one side of a
standard count holds for the other. end_points: a twentieth of the range by default. volume in uL
gives the concentration. Raises TaviError with the quantitation's refusal.)");
}

}  // namespace tavi::python
