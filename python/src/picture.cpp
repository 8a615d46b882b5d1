// tavi.picture: a spectrum as the program plots it on the H-P plotter (axes, titles, parameter
// block and trace), with a fitted curve in the second pen, drawn as an SVG, PNG or PDF page.
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>

#include "binding.h"
#include "manipulation/arithmetic.h"
#include "plotting/hpgl_render.h"
#include "plotting/hpgl_stream.h"

namespace tavi::python {

void bindPicture(py::module_& m) {
  m.def(
      "picture",
      [](const Spectrum& s, const std::string& path, std::optional<py::array_t<double>> curve, int curveFirst) {
        PictureFormat format;
        if (!pictureFormatOf(path, format)) throw py::value_error(path + ": not a .svg, .png or .pdf picture");
        const Array a = arrayOf(s);
        Array fitted = a;
        if (curve) {
          const auto c = curve->unchecked<1>();
          if (curveFirst < 0 || curveFirst + c.shape(0) > static_cast<py::ssize_t>(a.samples.size()))
            throw py::value_error("the curve does not lie within the spectrum's points");
          for (py::ssize_t i = 0; i < c.shape(0); ++i)
            fitted.samples[curveFirst + i] = saturatingStore(static_cast<float>(c(i)));
        }
        ErrorNumber e = kNoError;
        {
          py::gil_scoped_release release;
          Workspace ws;
          fillWorkspace(ws, {&a, &fitted}, 0, static_cast<int>(a.samples.size()) - 1);
          // The whole trace in view, with a little room above and below it.
          const auto [low, high] = std::minmax_element(a.samples.begin(), a.samples.end());
          const float room = std::max(1.0f, 0.05f * static_cast<float>(*high - *low));
          ws.Display.ViewLeft = 0;
          ws.Display.ViewRight = static_cast<float>(a.samples.size() - 1);
          ws.Display.ViewTop = static_cast<float>(*high) + room;
          ws.Display.ViewBottom = static_cast<float>(*low) - room;
          ws.Display.TopCursor = static_cast<int16_t>(std::clamp(ws.Display.ViewTop, -32768.0f, 32767.0f));
          ws.Display.LeftCursor = 0;
          HpglDrawing drawing = interpretHpgl(hpglStream(ws, 0).bytes);
          if (curve) {
            // The fit's trace alone, in the second pen, over the same axes.
            ws.Plotting.DataPen = 2;
            const HpglDrawing second = interpretHpgl(hpglStream(ws, 1).bytes);
            for (const HpglMark& mark : second.marks)
              if (mark.pen == 2 && mark.kind == HpglMark::kLine) drawing.marks.push_back(mark);
          }
          e = writePagePicture(drawing, path);
        }
        if (e != kNoError) fail(path + ": cannot be written (error " + std::to_string(e) + ")");
      },
      py::arg("spectrum"), py::arg("path"), py::arg("curve") = py::none(), py::arg("curve_first") = 0,
      R"(The spectrum as the program plots it on the H-P plotter (axes, titles, the parameter block,
the whole trace), as the page picture the path's extension names (.svg, .png or .pdf). curve
(counts, from point curve_first, such as a fit's curve from its first point) is drawn over it in
the second pen.)");
}

}  // namespace tavi::python
