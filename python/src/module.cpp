// The module tavi._tavi, which tavi re-exports: the program's readers, writers, operations,
// fits and counts for Python.
#include "binding.h"
#include "core/version.h"

PYBIND11_MODULE(_tavi, m) {
  m.doc() = "The TAVI workstation's files, operations, fits and counts.";
  m.attr("__version__") = tavi::programVersion();
  tavi::python::registerError(m);
  tavi::python::bindSpectrum(m);
  tavi::python::bindFiles(m);
  tavi::python::bindManipulation(m);
  tavi::python::bindFits(m);
  tavi::python::bindCounts(m);
}
