#include "analysis/fit_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "interchange/csv.h"
#include "parameters/field_axis.h"

namespace tavi {
namespace {

std::string number(double v) {
  if (!std::isfinite(v)) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}


std::string row(const std::vector<std::string>& cells) {
  std::string text;
  for (size_t k = 0; k < cells.size(); ++k) text += (k ? "," : "") + interchange::csvField(cells[k]);
  return text + "\r\n";
}

const char* shapeName(LineShape shape) {
  switch (shape) {
    case LineShape::lorentzian: return "Lorentzian";
    case LineShape::gaussian: return "Gaussian";
    default: return "pseudo-Voigt";
  }
}

FitRecord common(const SpectrumRange& range, int array, const FitCurves& fit, const std::string& title) {
  FitRecord r;
  r.title = title;
  r.array = array;
  r.file = range.header ? range.header->fileName.text() : "";
  r.first = range.first;
  r.last = range.last;
  r.fit = fit;
  for (int i = range.first; i <= range.last && range.header; ++i) {
    r.fields.push_back(fieldAt(*range.header, range.header->lastPoint, i));
    r.data.push_back(range.samples[i]);
  }
  return r;
}

void addBaseline(FitRecord& r, const FittedBaseline& b) {
  r.figures.push_back({"baseline offset", b.offset, "counts"});
  r.figures.push_back({"baseline slope", b.slope, "counts/G"});
}

}  // namespace

FitRecord lineFitRecord(const SpectrumRange& range, int array, const LineFitRequest& request,
                        const LineFitResult& result, const std::string& title) {
  FitRecord r = common(range, array, result.fit, title);
  r.model = std::to_string(request.lines) + " " + shapeName(request.shape) + " derivative line(s)";
  for (size_t k = 0; k < result.lines.size(); ++k) {
    const std::string n = " " + std::to_string(k + 1);
    const FittedLine& l = result.lines[k];
    r.figures.push_back({"B0" + n, l.centre, "G"});
    r.figures.push_back({"g" + n, l.g, ""});
    r.figures.push_back({"dBpp" + n, l.widthPp, "G"});
    r.figures.push_back({"area" + n, l.area, "counts x G^2"});
    if (request.shape == LineShape::pseudoVoigt)
      r.figures.push_back({"Lorentzian fraction" + n, l.fraction, ""});
  }
  addBaseline(r, result.baseline);
  r.anotherMinimum = result.anotherMinimum;
  return r;
}

FitRecord hyperfineFitRecord(const SpectrumRange& range, int array,
                             const HyperfineFitRequest& request, const HyperfineFitResult& result,
                             const std::string& title) {
  FitRecord r = common(range, array, result.fit, title);
  r.model = std::string("hyperfine pattern of ") + std::to_string(result.lines) + " " +
            shapeName(request.shape) + " lines:";
  for (size_t k = 0; k < request.groups.size(); ++k) {
    const NuclearGroup& g = request.groups[k];
    r.model += " " + std::to_string(g.count) + " x I = " + std::to_string(g.twiceSpin) + "/2";
  }
  for (size_t k = 0; k < result.couplings.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    r.figures.push_back({"a" + n, result.couplings[k].gauss, "G"});
    r.figures.push_back({"a" + n + " MHz", result.couplings[k].megahertz, "MHz"});
  }
  r.figures.push_back({"g", result.g, ""});
  r.figures.push_back({"B0", result.centre, "G"});
  r.figures.push_back({"dBpp", result.widthPp, "G"});
  r.figures.push_back({"area", result.area, "counts x G^2"});
  if (request.shape == LineShape::pseudoVoigt)
    r.figures.push_back({"Lorentzian fraction", result.fraction, ""});
  addBaseline(r, result.baseline);
  r.anotherMinimum = result.anotherMinimum;
  return r;
}

std::string fitCsv(const FitRecord& r) {
  std::string text;
  text += row({"TAVI fit results"});
  text += row({"Fit", r.title});
  text += row({"Model", r.model});
  text += row({"Array", std::to_string(r.array), "File", r.file});
  text += row({"Points", std::to_string(r.first), std::to_string(r.last), std::to_string(r.fit.points)});
  text += row({"Figure", "Value", "Standard error", "Unit", "Note"});
  for (const FitFigure& f : r.figures) {
    const std::string note = f.estimate.atBound                 ? "at its bound"
                             : !std::isfinite(f.estimate.error) ? "error not determined: the data do not fix it"
                                                                : "";
    text += row({f.name, number(f.estimate.value), f.estimate.atBound ? "" : number(f.estimate.error),
                 f.unit, note});
  }
  text += row({"RMS residual", number(r.fit.residualRms), "", "counts", ""});
  text += row({"Noise (measured)", number(r.fit.verdict.noise), "", "counts", ""});
  text += row({"Reduced chi-square", number(r.fit.verdict.reducedChiSquare), "", "", ""});
  text += row({"Iterations", std::to_string(r.fit.iterations)});
  text += row({"Verdict", r.fit.verdict.line});
  if (!r.anotherMinimum.empty()) text += row({"Another minimum", r.anotherMinimum});
  std::vector<std::string> head{"Covariance"};
  head.insert(head.end(), r.fit.names.begin(), r.fit.names.end());
  text += row(head);
  const size_t m = r.fit.names.size();
  for (size_t a = 0; a < m && r.fit.covariance.size() == m * m; ++a) {
    std::vector<std::string> cells{r.fit.names[a]};
    for (size_t b = 0; b < m; ++b) cells.push_back(number(r.fit.covariance[a * m + b]));
    text += row(cells);
  }
  text += row({"Field (G)", "Data (counts)", "Fit (counts)", "Residual (counts)"});
  for (size_t k = 0; k < r.data.size() && k < r.fit.curve.size(); ++k)
    text += row({number(r.fields[k]), number(r.data[k]), number(r.fit.curve[k]), number(r.fit.residual[k])});
  return text;
}

namespace {

// Plotter units on the A sheet in landscape (the renderer's default sheet).
struct Panel {
  int x0, y0, x1, y1;
};
constexpr Panel kTop{1200, 3300, 9800, 6850};
constexpr Panel kBottom{1200, 1100, 9800, 2900};

std::string label(int x, int y, const std::string& text) {
  return "PU" + std::to_string(x) + "," + std::to_string(y) + ";LB" + text + "\x03;";
}

// A polyline of the values against the fields within the panel, the values' range given.
std::string trace(const Panel& panel, const std::vector<double>& fields, const std::vector<double>& values,
                  double low, double high) {
  if (values.empty() || fields.size() < values.size()) return "";
  const double f0 = fields.front(), f1 = fields.back();
  const double span = f1 != f0 ? f1 - f0 : 1, height = high > low ? high - low : 1;
  std::string text;
  for (size_t k = 0; k < values.size(); ++k) {
    const int x = panel.x0 + static_cast<int>(std::lround((fields[k] - f0) / span * (panel.x1 - panel.x0)));
    const double v = std::clamp(values[k], low, high);
    const int y = panel.y0 + static_cast<int>(std::lround((v - low) / height * (panel.y1 - panel.y0)));
    text += (k == 0 ? "PU" : k == 1 ? ";PD" : ",") + std::to_string(x) + "," + std::to_string(y);
  }
  return text + ";PU;";
}

std::string frame(const Panel& p) {
  return "PU" + std::to_string(p.x0) + "," + std::to_string(p.y0) + ";PD" + std::to_string(p.x1) + "," +
         std::to_string(p.y0) + "," + std::to_string(p.x1) + "," + std::to_string(p.y1) + "," +
         std::to_string(p.x0) + "," + std::to_string(p.y1) + "," + std::to_string(p.x0) + "," +
         std::to_string(p.y0) + ";PU;";
}

std::string fixedText(double v, int decimals) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The range of one or two series, with a twentieth spare above and below.
void rangeOf(const std::vector<double>& a, const std::vector<double>* b, double& low, double& high) {
  low = INFINITY;
  high = -INFINITY;
  for (double v : a) low = std::min(low, v), high = std::max(high, v);
  if (b)
    for (double v : *b) low = std::min(low, v), high = std::max(high, v);
  if (!(high > low)) low -= 1, high += 1;
  const double spare = 0.05 * (high - low);
  low -= spare;
  high += spare;
}

}  // namespace

std::string fitPlot(const FitRecord& r) {
  std::string hpgl = "IN;DT\x03;SR0.6,1.4;SP1;";
  hpgl += label(kTop.x0, 7550, r.title);
  hpgl += label(kTop.x0, 7330, "The data (black) and the fit (red); the residual below (green)");
  hpgl += label(kTop.x0, 7110, r.fit.verdict.line);
  double low = 0, high = 0;
  rangeOf(r.data, &r.fit.curve, low, high);
  hpgl += frame(kTop) + trace(kTop, r.fields, r.data, low, high);
  hpgl += label(kTop.x0 - 1100, kTop.y1 - 100, fixedText(high, 0));
  hpgl += label(kTop.x0 - 1100, kTop.y0, fixedText(low, 0));
  hpgl += "SP2;" + trace(kTop, r.fields, r.fit.curve, low, high);
  double rlow = 0, rhigh = 0;
  rangeOf(r.fit.residual, nullptr, rlow, rhigh);
  hpgl += "SP1;" + frame(kBottom);
  hpgl += label(kBottom.x0 - 1100, kBottom.y1 - 100, fixedText(rhigh, 1));
  hpgl += label(kBottom.x0 - 1100, kBottom.y0, fixedText(rlow, 1));
  if (!r.fields.empty()) {
    // The field at both ends and the middle, under each panel.
    const double f0 = r.fields.front(), f1 = r.fields.back();
    for (int k = 0; k <= 4; ++k) {
      const int x = kBottom.x0 + k * (kBottom.x1 - kBottom.x0) / 4 - 250;
      const std::string f = fixedText(f0 + k * (f1 - f0) / 4, 2);
      hpgl += label(x, kBottom.y0 - 300, f) + label(x, kTop.y0 - 300, f);
    }
    hpgl += label(kBottom.x0 + 3800, kBottom.y0 - 650, "Field (G)");
  }
  hpgl += "SP3;" + trace(kBottom, r.fields, r.fit.residual, rlow, rhigh) + "SP0;";
  return hpgl;
}

}  // namespace tavi
