// tavi.Spectrum: the values of a file (numpy, complex where the file is), its axes and header,
// and the 16-bit array the program's operations work on.
#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "binding.h"
#include "interchange/workspace_arrays.h"

namespace tavi::python {

namespace {

// Empty until registerError fills it with the TaviError class; fail reads it, so registerError has
// to run before a path that can reach fail.
py::object error;

// The strings are literals, so the pointer stays good after the call. Both the kind property and
// __repr__ show them to Python, so a changed word here changes what scripts compare against.
const char* kindName(DataFileType t) {
  switch (t) {
    case DataFileType::kPlain: return "spectrum";
    case DataFileType::kGMarker: return "spectrum with g marker";
    case DataFileType::kGMarkerAndField: return "spectrum with g and field markers";
    case DataFileType::kImage: return "stack";
  }
  // Reached when the value is none of the four enumerators; it is then named like a plain
  // spectrum.
  return "spectrum";
}

template <size_t W>
void setText(FixedText<W>& field, const py::handle& value) {
  // The text goes through pcText on the way in and headerDict brings it back with utf8Text. A
  // value that does not cast to a string leaves here as pybind11's own cast_error, without the
  // key's name that number adds.
  field.assign(interchange::pcText(py::cast<std::string>(value)));
}

// Python ints and floats both convert, and the result is rounded to single precision as the header
// stores it. A str such as "3.5" does not convert, and the cast_error is turned into a TypeError
// that names the header key.
float number(const py::handle& value, const char* key) {
  try {
    return py::cast<float>(value);
  } catch (const py::cast_error&) {
    throw py::type_error(std::string("header['") + key + "'] wants a number");
  }
}

py::object axisTuple(const interchange::NamedAxis& a) {
  if (!a.present()) return py::none();
  // Built from a size and a pointer with no owner, the array copies the values, so the tuple stays
  // valid after the spectrum is changed or freed.
  return py::make_tuple(a.name, a.unit, py::array_t<double>(a.values.size(), a.values.data()));
}

// The values of `s` (one block: 1-D; several: blocks x points), complex where the file is.
py::array valuesOf(const interchange::Spectra& s) {
  const size_t blocks = s.blocks(), points = s.points;
  // One block drops the block dimension: 1 x 1024 gives shape (1024), 3 x 1024 gives (3, 1024).
  // setValues accepts both shapes, so what the getter returns can be assigned back.
  std::vector<py::ssize_t> shape = blocks == 1 ? std::vector<py::ssize_t>{static_cast<py::ssize_t>(points)}
                                               : std::vector<py::ssize_t>{static_cast<py::ssize_t>(blocks),
                                                                          static_cast<py::ssize_t>(points)};
  if (!s.isComplex()) {
    py::array_t<double> out(shape);
    // A new array is contiguous in row order, the order s.values has too, so one straight copy
    // fills all blocks: with 1024 points, point 5 of block 1 is element 1029 in both.
    std::copy(s.values.begin(), s.values.end(), out.mutable_data());
    return out;
  }
  py::array_t<std::complex<double>> out(shape);
  std::complex<double>* d = out.mutable_data();
  // Indexes both vectors by the size of the values, so complex data must hold an imaginary part
  // for each value; setValues sizes the two alike.
  for (size_t i = 0; i < s.values.size(); ++i) d[i] = {s.values[i], s.imaginary[i]};
  return out;
}

// Replaces the values and brings the block length, type and precision flag into line with them.
// The header, axes and history are left as they were. The constructor and the values setter both
// come through here.
void setValues(interchange::Spectra& s, const py::array& given) {
  if (given.ndim() < 1 || given.ndim() > 2) throw py::value_error("values must be 1-D, or 2-D (blocks x points)");
  // The isinstance test matches double-precision complex; the dtype kind 'c' also takes in the
  // other widths, such as complex64.
  const bool complex = py::isinstance<py::array_t<std::complex<double>>>(given) ||
                       given.dtype().kind() == 'c';
  // The last dimension is the points: shape (1024) gives 1 block of 1024, shape (3, 1024) gives 3
  // blocks of 1024.
  const size_t blocks = given.ndim() == 2 ? given.shape(0) : 1;
  const size_t points = given.shape(given.ndim() - 1);
  if (blocks == 0 || points == 0) throw py::value_error("values must hold at least one point");
  s.values.resize(blocks * points);
  // Cleared before the branch so that real values assigned over complex ones do not keep the old
  // imaginary part.
  s.imaginary.clear();
  if (complex) {
    // c_style makes a contiguous copy when the given array is a transposed or strided view;
    // without it the flat index i would walk the memory in the wrong order. forcecast widens
    // complex64 to double.
    const auto c = py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast>::ensure(given);
    s.imaginary.resize(blocks * points);
    for (size_t i = 0; i < s.values.size(); ++i) {
      s.values[i] = c.data()[i].real();
      s.imaginary[i] = c.data()[i].imag();
    }
  } else {
    const auto r = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(given);
    // ensure gives an empty array and clears the Python error when numpy cannot convert, for
    // instance an array of words, so the error has to be raised here.
    if (!r) throw py::type_error("values must be numbers");
    std::copy(r.data(), r.data() + s.values.size(), s.values.begin());
  }
  for (double v : s.values)
    if (!std::isfinite(v)) throw py::value_error("values must be finite");
  interchange::setPoints(s, static_cast<int>(points));
  // Keeps plain and stack in step with the number of blocks: a (5, 1024) array assigned to a plain
  // spectrum makes it a stack, which arrayOf then refuses, and a 1-D array assigned to a stack
  // makes it plain. The two marker types are left alone.
  if (blocks == 1 && s.type == DataFileType::kImage) s.type = DataFileType::kPlain;
  if (blocks > 1 && s.type == DataFileType::kPlain) s.type = DataFileType::kImage;
  // The values now come from a double array, whatever precision the earlier ones had.
  s.singlePrecision = false;
}

}  // namespace

// Does not return: it sets the Python error, and error_already_set picks up that pending error and
// carries it through the C++ frames to pybind11. arrayOf relies on this and goes on after its
// checks without a return.
void fail(const std::string& message) {
  PyErr_SetString(error.ptr(), message.c_str());
  throw py::error_already_set();
}

void registerError(py::module_& m) {
  // This creates the class and adds it to the module but installs no translator, so a
  // std::runtime_error thrown in C++ does not become a TaviError by itself; fail is the way to
  // raise one.
  error = py::exception<std::runtime_error>(m, "TaviError", PyExc_Exception);
  error.attr("__doc__") =
      "A file that cannot be read or written, or an operation the data refuse; the message is "
      "the program's own.";
}

// Builds a new dict at each call, so changing an entry of spectrum.header does not reach the
// spectrum; the dict has to be assigned back. The keys are those updateHeader accepts, so a field
// added here needs a branch there as well.
py::dict headerDict(const ArrayHeader& h) {
  py::dict d;
  d["user"] = interchange::utf8Text(h.user.trimmed());
  d["date"] = interchange::utf8Text(h.date.trimmed());
  d["time"] = interchange::utf8Text(h.time.trimmed());
  d["field_center"] = h.fieldCenter;
  d["field_sweep"] = h.fieldSweep;
  d["receiver_gain"] = h.recGain;
  d["scan_time"] = h.scanTime;
  d["modulation_amplitude"] = h.modAmp;
  d["receiver_phase"] = h.recPhase;
  d["frequency"] = h.frequency;
  d["power"] = h.power;
  d["cavity"] = interchange::utf8Text(h.cavity.trimmed());
  d["comment"] = interchange::utf8Text(h.comment.trimmed());
  d["file_name"] = interchange::utf8Text(h.fileName.trimmed());
  return d;
}

// Fields the dict does not name keep their values. A key outside the list raises KeyError, so a
// misspelt name is not passed over in silence.
void updateHeader(ArrayHeader& h, const py::dict& values) {
  for (const auto& [k, v] : values) {
    const std::string key = py::cast<std::string>(k);
    if (key == "user") setText(h.user, v);
    else if (key == "date") setText(h.date, v);
    else if (key == "time") setText(h.time, v);
    else if (key == "cavity") setText(h.cavity, v);
    else if (key == "comment") setText(h.comment, v);
    else if (key == "file_name") setText(h.fileName, v);
    else if (key == "field_center") h.fieldCenter = number(v, "field_center");
    else if (key == "field_sweep") h.fieldSweep = number(v, "field_sweep");
    else if (key == "receiver_gain") h.recGain = number(v, "receiver_gain");
    else if (key == "scan_time") h.scanTime = number(v, "scan_time");
    else if (key == "modulation_amplitude") h.modAmp = number(v, "modulation_amplitude");
    else if (key == "receiver_phase") h.recPhase = number(v, "receiver_phase");
    else if (key == "frequency") h.frequency = number(v, "frequency");
    else if (key == "power") h.power = number(v, "power");
    else throw py::key_error("no header field '" + key + "'");
  }
}

// Converts the spectrum to the 16-bit array form through arraysOfSpectra, working on a copy so
// that the spectrum keeps its full values. The conversion runs anew at each call, and a refusal
// reaches Python as TaviError.
Array arrayOf(const Spectrum& s) {
  const interchange::Spectra& sp = s.spectra;
  // A stack has to be narrowed with block(k) first, while spectra with marker blocks pass this
  // test. A stack type holding a single block passes too.
  if (sp.type == DataFileType::kImage && sp.blocks() > 1)
    fail(sp.source + ": a stack of " + std::to_string(sp.blocks()) +
         " spectra: choose one with block(k)");
  interchange::Spectra copy = sp;
  // The array has no place for an imaginary part, so complex data go in as their real part;
  // part('magnitude') beforehand gives another choice.
  if (copy.isComplex()) interchange::keepPart(copy, interchange::Part::kReal);
  interchange::ArraysRead read;
  std::string message;
  // The last point's index, capped so that it fits int16: 1024 points give 1023, and 40000 give
  // 32768 - 1 = 32767.
  const int16_t maxPoint = static_cast<int16_t>(std::min(sp.points, 32768) - 1);
  if (!interchange::arraysOfSpectra(std::move(copy), maxPoint, read, message)) fail(message);
  if (!read.fitsSomeWorkspace) fail(sp.source + ": more values than any workspace holds");
  Array a;
  a.header = read.body.header;
  const int n = read.body.pointsKept;
  // Takes the first pointsKept values, which may be fewer than the body holds.
  a.samples.assign(read.body.values.begin(), read.body.values.begin() + n);
  a.scaleFactor = read.scaleFactor;
  return a;
}

// Lays the arrays out as rows 0, 1, ... of a workspace just large enough for them, with the
// cursors on the range to work on. Expects at least one array, since MaxArray is the count less
// one.
void fillWorkspace(Workspace& ws, const std::vector<const Array*>& arrays, int first, int last) {
  // Starts at 1 so that MaxPoint is 0 and not -1 when the arrays are empty.
  size_t longest = 1;
  for (const Array* a : arrays) longest = std::max(longest, a->samples.size());
  ws.MaxPoint = static_cast<int16_t>(longest - 1);
  ws.MaxArray = static_cast<int16_t>(arrays.size() - 1);
  // The two sizes are set before this call and the headers and samples copied after it, so that
  // initialising does not overwrite them. A row shorter than the longest keeps its initialised
  // tail.
  initialiseWorkspace(ws, "");
  for (size_t k = 0; k < arrays.size(); ++k) {
    ws.ArrayHeaders[k] = arrays[k]->header;
    std::copy(arrays[k]->samples.begin(), arrays[k]->samples.end(), &ws.sample(static_cast<int>(k), 0));
  }
  ws.Display.LeftCursor = static_cast<int16_t>(first);
  ws.Display.RightCursor = static_cast<int16_t>(last);
}

// Both ends are inclusive and a missing one means the end of the spectrum: with 1024 points, first
// 100 and no last give 100 to 1023. Negative indices are refused, not counted from the end. An
// empty array gives 0 to -1 and so raises ValueError as well.
Range rangeOf(const Array& a, std::optional<int> first, std::optional<int> last) {
  const int n = static_cast<int>(a.samples.size());
  Range r{first.value_or(0), last.value_or(n - 1)};
  if (r.first < 0 || r.last >= n || r.first > r.last)
    throw py::value_error("points " + std::to_string(r.first) + " to " + std::to_string(r.last) +
                          " do not lie within the spectrum's points 0 to " + std::to_string(n - 1));
  return r;
}

// Turns row k of the workspace back into a plain spectrum. The samples come from the row as they
// stand, with no scale factor applied, while header, source, sample name and field unit come from
// the spectrum the operation started with.
Spectrum spectrumOfArray(const Workspace& ws, int k, const Spectrum& from, const std::string& step) {
  Spectrum out;
  interchange::Spectra& s = out.spectra;
  // The source's own header: the array's is the data file's reading of it ("?" for a blank text).
  s.header = from.spectra.header;
  s.type = DataFileType::kPlain;
  // The length comes from the row's own header, so a row shorter than the workspace's width does
  // not bring its unused tail along.
  const int points = ws.ArrayHeaders[k].lastPoint + 1;
  interchange::setPoints(s, points);
  // Rows lie end to end, MaxPoint + 1 samples each: with MaxPoint 1023, row 2 starts at sample
  // 2048.
  const int16_t* row = &ws.SpectrumData[static_cast<size_t>(k) * (ws.MaxPoint + 1)];
  s.values.assign(row, row + points);
  s.source = from.spectra.source;
  s.sample = from.spectra.sample;
  s.fieldUnit = from.spectra.fieldUnit;
  out.history = from.history;
  // Added after the source's steps, which keeps the history oldest first.
  out.history.push_back(step);
  return out;
}

void bindSpectrum(py::module_& m) {
  py::class_<Spectrum>(m, "Spectrum", R"(One spectrum, or a few blocks of equal length: what a file holds.

``values`` are the values (numpy, complex where the file's are; one block is 1-D, several are
blocks x points), ``header`` the workstation's parameters, ``field`` and ``g`` the axes the
program's cursors read, ``samples`` the 16-bit array the program's operations work on.)")
      .def(py::init([](const py::array& values, std::optional<py::dict> header) {
             Spectrum s;
             setValues(s.spectra, values);
             // Stands where a file's name would, so __repr__ and arrayOf's messages have something
             // to show.
             s.spectra.source = "<values>";
             if (header) updateHeader(s.spectra.header, *header);
             return s;
           }),
           py::arg("values"), py::arg("header") = py::none(),
           "A spectrum of the values given (one block 1-D, or blocks x points), with the header "
           "fields given (see ``header``).")
      .def_property(
          "values", [](const Spectrum& s) { return valuesOf(s.spectra); },
          [](Spectrum& s, const py::array& v) { setValues(s.spectra, v); },
          "The values, a copy: 1-D for one block, blocks x points for several; complex for complex data.")
      .def_property(
          "header", [](const Spectrum& s) { return headerDict(s.spectra.header); },
          [](Spectrum& s, const py::dict& d) { updateHeader(s.spectra.header, d); },
          "The header as a dict: user, date, time, field_center and field_sweep (G), receiver_gain, "
          "scan_time, modulation_amplitude (G), receiver_phase, frequency (GHz), power (mW), cavity, "
          "comment, file_name. Assigning a dict changes the fields it names.")
      .def_property_readonly("points", [](const Spectrum& s) { return s.spectra.points; },
                             "The values of each block.")
      .def_property_readonly("blocks", [](const Spectrum& s) { return s.spectra.blocks(); },
                             "How many blocks: 1, 2 or 3 for a spectrum with its markers, more for a stack.")
      .def_property_readonly("kind", [](const Spectrum& s) { return kindName(s.spectra.type); },
                             "'spectrum', 'spectrum with g marker', 'spectrum with g and field markers' or 'stack'.")
      .def_property_readonly("is_complex", [](const Spectrum& s) { return s.spectra.isComplex(); })
      .def_property_readonly(
          "field",
          [](const Spectrum& s) -> py::object {
            if (!s.spectra.hasFieldAxis()) return py::none();
            py::array_t<double> out(s.spectra.points);
            for (int i = 0; i < s.spectra.points; ++i) out.mutable_data()[i] = s.spectra.fieldAt(i);
            return out;
          },
          "The field of each point in G, by the cursors' formula; None without a field axis.")
      .def_property_readonly(
          "g",
          [](const Spectrum& s) -> py::object {
            if (!s.spectra.hasGValues()) return py::none();
            py::array_t<double> out(s.spectra.points);
            for (int i = 0; i < s.spectra.points; ++i) out.mutable_data()[i] = s.spectra.gValueAt(i);
            return out;
          },
          "The g-value of each point; None without a field axis and a frequency.")
      .def_property_readonly("x_axis", [](const Spectrum& s) { return axisTuple(s.spectra.x); },
                             "(name, unit, values) of an X axis that is not a field, or None.")
      .def_property_readonly("y_axis", [](const Spectrum& s) { return axisTuple(s.spectra.y); },
                             "(name, unit, values) of a stack's Y axis, a value a block, or None.")
      .def_property_readonly("source", [](const Spectrum& s) { return s.spectra.source; },
                             "The file it was read from.")
      .def_property_readonly("sample", [](const Spectrum& s) { return s.spectra.sample; },
                             "The sample's name, where the file gave one.")
      .def_property_readonly("notes", [](const Spectrum& s) { return s.notes; },
                             "What the reader or the operation noted about it.")
      .def_property_readonly("history", [](const Spectrum& s) { return s.history; },
                             "The steps that made it, oldest first.")
      .def_property_readonly(
          "samples",
          [](const Spectrum& s) {
            const Array a = arrayOf(s);
            // The Array is local to this call; numpy gets its own copy because no owner is passed
            // with the pointer.
            return py::array_t<int16_t>(a.samples.size(), a.samples.data());
          },
          "The first block as the program's array holds it (int16): scaled into 16 bits, as the "
          "FILE menu reads it, only when a value is not a 16-bit whole number.")
      .def_property_readonly(
          "scale_factor",
          [](const Spectrum& s) -> py::object {
            const Array a = arrayOf(s);
            // The factor is kept as text, and an empty text means the samples are the values
            // themselves.
            if (a.scaleFactor.empty()) return py::none();
            return py::float_(std::stod(a.scaleFactor));
          },
          "The factor each sample is multiplied by to give the value, or None when not scaled.")
      .def(
          "block",
          [](const Spectrum& s, int k) {
            // Works on a full copy, so notes and history come along and the original keeps its
            // blocks; the error message counts the blocks of the original.
            Spectrum out = s;
            if (!interchange::keepBlock(out.spectra, k))
              throw py::index_error("no block " + std::to_string(k) + "; it holds blocks 0 to " +
                                    std::to_string(s.spectra.blocks() - 1));
            return out;
          },
          py::arg("k"), "Block k alone, as one spectrum.")
      .def(
          "part",
          [](const Spectrum& s, const std::string& name) {
            Spectrum out = s;
            // Already right for 'real', so the chain below only has to change it for the other two
            // names and refuse the rest before the data are touched.
            interchange::Part part = interchange::Part::kReal;
            if (name == "imaginary") part = interchange::Part::kImaginary;
            else if (name == "magnitude") part = interchange::Part::kMagnitude;
            else if (name != "real") throw py::value_error("part is 'real', 'imaginary' or 'magnitude'");
            interchange::keepPart(out.spectra, part);
            return out;
          },
          py::arg("name"), "Complex data as real: 'real', 'imaginary' or 'magnitude'.")
      .def("__repr__", [](const Spectrum& s) {
        // A spectrum made from 1024 real values reads "<tavi.Spectrum spectrum, 1 x 1024 values
        // from <values>>".
        return "<tavi.Spectrum " + std::string(kindName(s.spectra.type)) + ", " +
               std::to_string(s.spectra.blocks()) + " x " + std::to_string(s.spectra.points) +
               " values" + (s.spectra.isComplex() ? " (complex)" : "") + " from " + s.spectra.source + ">";
      });
}

}  // namespace tavi::python
