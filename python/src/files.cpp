// tavi.read and tavi.write: the converter's readers and writers, by the file's extension.
#include <pybind11/stl.h>

#include "binding.h"
#include "interchange/conversion.h"

namespace tavi::python {

namespace {

// A data file has no place for a history but its comment: the operations that made the values,
// by name, where the comment has room for them all.
void recordInComment(interchange::Spectra& s, std::vector<std::string>& notes) {
  std::string steps;
  for (const std::string& step : s.history) {
    const std::string name = step.substr(0, step.find(' '));
    if (name == "read") continue;
    steps += (steps.empty() ? "" : ", ") + name;
  }
  if (steps.empty()) return;
  const std::string comment = s.header.comment.trimmed() + " [" + interchange::pcText(steps) + "]";
  if (comment.size() > s.header.comment.width()) {
    notes.push_back(s.source + ": the steps that made it (" + steps + ") do not fit the data file's comment");
    return;
  }
  s.header.comment = comment;
}

}  // namespace

void bindFiles(py::module_& m) {
  m.def(
      "read",
      [](const std::string& path, std::optional<std::string> scans) {
        interchange::ScanSelection chosen;
        if (scans && !interchange::parseScanSelection(*scans, chosen))
          throw py::value_error("scans are indices and ranges such as '0-9,12', not '" + *scans + "'");
        Spectrum s;
        std::string message;
        bool read = false;
        {
          py::gil_scoped_release release;
          read = interchange::readAnyFile(path, scans ? &chosen : nullptr, s.spectra, message, s.notes);
        }
        if (!read) fail(message);
        // The steps the file records, then this reading.
        s.history = s.spectra.history;
        s.history.push_back("read " + path);
        return s;
      },
      py::arg("path"), py::arg("scans") = py::none(),
      R"(The file at path as a Spectrum, by its extension (in any case): .FLS .FLG .FGG .IMG a data
file, .ASC an ASCII file, .DSC or .DTA a BES3T pair, .PAR or .SPC a Bruker ESP or WinEPR pair,
.scans.csv a kept-scans file (the scans chosen, such as '0-9,12', averaged; all of them without a
choice), .CSV a CSV file: whatever tavi-convert reads.
Raises TaviError with the reason when the file cannot be read.)");

  m.def(
      "write",
      [](const Spectrum& s, const std::string& path, const std::string& axis, bool scale,
         const std::string& part) {
        interchange::Writing how;
        how.scale = scale;
        if (axis == "index") how.axis = interchange::Axis::kIndex;
        else if (axis == "field") how.axis = interchange::Axis::kField;
        else if (axis == "g") how.axis = interchange::Axis::kG;
        else if (axis != "default") throw py::value_error("axis is 'default', 'index', 'field' or 'g'");
        if (part == "imaginary") how.part = interchange::Part::kImaginary;
        else if (part == "magnitude") how.part = interchange::Part::kMagnitude;
        else if (part != "real") throw py::value_error("part is 'real', 'imaginary' or 'magnitude'");
        std::vector<std::string> notes;
        std::string message;
        interchange::Spectra out = s.spectra;
        out.history = s.history;
        if (interchange::kindOf(path) == interchange::FileKind::kDataFile) recordInComment(out, notes);
        bool written = false;
        {
          py::gil_scoped_release release;
          written = interchange::writeFile(out, path, how, message, notes);
        }
        if (!written) fail(message);
        return notes;
      },
      py::arg("spectrum"), py::arg("path"), py::arg("axis") = "default", py::arg("scale") = false,
      py::arg("part") = "real",
      R"(The spectrum written as the kind path names: .CSV, .DSC or .DTA (a BES3T pair; axis
'field', 'index' or 'g', by default the field where the header has one), .FLS (a data file; scale
puts values that are not 16-bit whole numbers into 16 bits, part chooses the part of complex
data). Every file is complete before it replaces an old one. Returns what the file leaves out;
raises TaviError with the reason when it cannot be written.)");
}

}  // namespace tavi::python
