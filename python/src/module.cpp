// The module tavi._tavi, which tavi re-exports: the program's readers, writers, operations,
// fits and counts for Python.
#include "binding.h"
#include "core/version.h"

PYBIND11_MODULE(_tavi, m) {
  m.doc() = "The TAVI workstation's files, operations, fits and counts.";
  m.attr("__version__") = tavi::programVersion();
  m.def("version_line", &tavi::versionLine, pybind11::arg("program"),
        "The line a program's --version prints: its name, the version and the git description.");
  tavi::python::registerError(m);
  tavi::python::bindSpectrum(m);
  tavi::python::bindFiles(m);
  tavi::python::bindManipulation(m);
  tavi::python::bindFits(m);
  tavi::python::bindCounts(m);
  tavi::python::bindPicture(m);
  tavi::python::bindSeries(m);
  tavi::python::bindQuantitation(m);
}
