#pragma once
// What the parts of the Python module share: the exception that carries the program's messages,
// spectra as the workspace's arrays, and the ranges of points the operations take.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "core/workspace.h"
#include "interchange/blocks.h"

namespace tavi::python {

namespace py = pybind11;

// A spectrum of the module: what a reader gave, and the steps that made it.
struct Spectrum {
  interchange::Spectra spectra;
  std::vector<std::string> notes;    // what the reader or an operation said about it
  std::vector<std::string> history;  // the steps that made it, oldest first
};

// tavi.TaviError, raised with the program's own message.
[[noreturn]] void fail(const std::string& message);
void registerError(py::module_& m);

// The spectrum's first block as the program holds it in an array: 16-bit samples, scaled into
// 16 bits the way the FILE menu scales them when it must. A stack, whose blocks are spectra of
// their own, is refused: one is chosen with `block`.
struct Array {
  ArrayHeader header;
  std::vector<int16_t> samples;
  std::string scaleFactor;  // empty: not scaled
};
Array arrayOf(const Spectrum& s);

// A workspace holding the arrays, one each from 0, with the cursors on first..last.
void fillWorkspace(Workspace& ws, const std::vector<const Array*>& arrays, int first, int last);

// first..last within the array's points; None takes the ends. ValueError otherwise.
struct Range {
  int first, last;
};
Range rangeOf(const Array& a, std::optional<int> first, std::optional<int> last);

// A new spectrum of array k of the workspace, keeping what `from` knew (its header, source,
// sample and history), with `step` added to the history.
Spectrum spectrumOfArray(const Workspace& ws, int k, const Spectrum& from, const std::string& step);

// The header's values as a dict, and back (only the keys given).
py::dict headerDict(const ArrayHeader& h);
void updateHeader(ArrayHeader& h, const py::dict& values);

void bindSpectrum(py::module_& m);
void bindFiles(py::module_& m);
void bindManipulation(py::module_& m);
void bindFits(py::module_& m);
void bindCounts(py::module_& m);
void bindPicture(py::module_& m);
void bindSeries(py::module_& m);
void bindQuantitation(py::module_& m);

}  // namespace tavi::python
