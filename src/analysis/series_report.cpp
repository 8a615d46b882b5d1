// A series' result kept: as CSV, and as an HP-GL plot the page renderer draws.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/series.h"

namespace tavi {
namespace {

std::string number(double v) {
  if (!std::isfinite(v)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

const char* measureName(SeriesMeasure m) {
  return m == SeriesMeasure::doubleIntegral ? "Double integral" : "Peak-to-peak amplitude";
}

}  // namespace

std::string seriesCsv(const SeriesResult& r) {
  std::string csv = "# " + std::string(seriesQuantityName(r.kind)) + " series, " +
                    measureName(r.measure) + "\n";
  csv += "array," + std::string(seriesQuantityName(r.kind)) + " (" + seriesQuantityUnit(r.kind) +
         "),value,uncertainty,width (G)";
  const bool temperature = r.kind == SeriesKind::temperature;
  if (temperature) csv += ",value x T (K)";
  for (const SeriesModel& m : r.models)
    csv += "," + quoted(m.name + " curve") + "," + quoted(m.name + " residual");
  csv += "\n";
  for (size_t k = 0; k < r.points.size(); ++k) {
    const SeriesPoint& p = r.points[k];
    csv += std::to_string(p.array) + "," + number(p.quantity) + "," + number(p.value) + "," +
           number(p.uncertainty) + "," + number(p.width);
    if (temperature) csv += "," + number(p.value * p.quantity);
    for (const SeriesModel& m : r.models)
      csv += "," + (k < m.curve.size() ? number(m.curve[k]) : std::string()) + "," +
             (k < m.residual.size() ? number(m.residual[k]) : std::string());
    csv += "\n";
  }
  csv += "\nmodel,formula,figure,unit,value,error,verdict\n";
  for (const SeriesModel& m : r.models)
    for (const SeriesFigure& f : m.figures)
      csv += quoted(m.name) + "," + quoted(m.formula) + "," + quoted(f.name) + "," + quoted(f.unit) +
             "," + number(f.estimate.value) + "," + number(f.estimate.error) + "," +
             quoted(m.verdict.line) + "\n";
  for (const SeriesFigure& f : r.derived)
    csv += ",," + quoted(f.name) + "," + quoted(f.unit) + "," + number(f.estimate.value) + "," +
           number(f.estimate.error) + ",\n";
  return csv;
}

std::string seriesPlot(const SeriesResult& r) {
  // On the A sheet: the series above (the points as symbols, the best law as a line through
  // it), its residual below, each in its own frame of plotter units. A modulation series shares
  // the upper frame's place with its widths and their law, the onset of broadening.
  constexpr double kLeft = 1500, kRight = 9500, kTop = 7200, kBottom = 3000;
  constexpr double kResidualTop = 2500, kResidualBottom = 1000;
  std::string s = "IN;SP1;";
  if (r.points.empty()) return s + "SP0;";
  double x0 = r.points.front().quantity, x1 = r.points.back().quantity;
  if (x1 == x0) x1 = x0 + 1;
  const SeriesModel* best = !r.models.empty() && r.models.front().usable ? &r.models.front() : nullptr;
  const SeriesModel* width = nullptr;
  if (r.kind == SeriesKind::modulation)
    for (const SeriesModel& m : r.models)
      if (m.usable && m.name == "Width") width = &m;
  const double seriesBottom = width ? 5300 : kBottom, widthTop = 4900;
  // A temperature series is drawn as value x T, where the Curie law is a flat line.
  const bool timesT = r.kind == SeriesKind::temperature;
  auto shown = [&](size_t k, double v) { return timesT ? v * r.points[k].quantity : v; };
  double e = 0;
  if (best)
    for (size_t k = 0; k < r.points.size() && k < best->residual.size(); ++k)
      e = std::max(e, std::abs(shown(k, best->residual[k])));
  if (e == 0) e = 1;
  auto px = [&](double x) { return kLeft + (x - x0) / (x1 - x0) * (kRight - kLeft); };
  auto pr = [&](double d) {
    return (kResidualTop + kResidualBottom) / 2 + d / e * (kResidualTop - kResidualBottom) / 2.2;
  };
  auto at = [](double x, double y) { return std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y)); };
  auto frame = [&](double bottom, double top) {
    s += "PU" + at(kLeft, bottom) + ";PD" + at(kRight, bottom) + "," + at(kRight, top) + "," +
         at(kLeft, top) + "," + at(kLeft, bottom) + ";PU;";
  };
  // Values against the quantity in a frame from `bottom` to `top`: a symbol at each, the law's
  // curve (where there is one) through them in the second pen, joined from point to point.
  auto panel = [&](double bottom, double top, const std::vector<double>& values,
                   const std::vector<double>* curve) {
    frame(bottom, top);
    double y0 = 0, y1 = 0;
    for (double v : values) {
      y0 = std::min(y0, v);
      y1 = std::max(y1, v);
    }
    if (y1 == y0) y1 = y0 + 1;
    auto py = [&](double y) { return bottom + (y - y0) / (y1 - y0) * (top - bottom); };
    s += "SM*;";
    for (size_t k = 0; k < values.size(); ++k) s += "PU" + at(px(r.points[k].quantity), py(values[k])) + ";";
    s += "SM;";
    if (!curve || curve->size() != values.size()) return;
    s += "SP2;PU" + at(px(r.points[0].quantity), py((*curve)[0])) + ";PD";
    for (size_t k = 1; k < values.size(); ++k)
      s += at(px(r.points[k].quantity), py((*curve)[k])) + (k + 1 < values.size() ? "," : ";");
    s += "PU;SP1;";
  };
  frame(kResidualBottom, kResidualTop);
  s += "PU" + at(kLeft, pr(0)) + ";LT2,1;PD" + at(kRight, pr(0)) + ";PU;LT;";
  // The title in the smaller size, so that the longest law's formula stays on the sheet.
  s += "SR.7,1.4;PU" + at(kLeft, kTop + 200) + ";LB" + std::string(seriesQuantityName(r.kind)) +
       " series, " + measureName(r.measure) + (timesT ? " x T" : "") +
       (best ? ": " + best->name + " " + best->formula : "") + "\x03";
  s += "SR1,2;PU" + at(kLeft, 400) + ";LB" + seriesQuantityName(r.kind) + " (" + seriesQuantityUnit(r.kind) +
       ") " + number(x0) + " to " + number(x1) + "\x03";
  s += "PU" + at(kLeft - 1000, kResidualTop + 150) + ";SR.7,1.4;LBResidual\x03";
  if (width) s += "PU" + at(kLeft - 1000, widthTop + 150) + ";LBWidth (G)\x03";
  // The series' points and law, the residual's points, the widths and their law.
  std::vector<double> values, curve;
  for (size_t k = 0; k < r.points.size(); ++k) {
    values.push_back(shown(k, r.points[k].value));
    if (best && k < best->curve.size()) curve.push_back(shown(k, best->curve[k]));
  }
  panel(seriesBottom, kTop, values, best ? &curve : nullptr);
  if (best) {
    s += "SM*;";
    for (size_t k = 0; k < r.points.size() && k < best->residual.size(); ++k)
      s += "PU" + at(px(r.points[k].quantity), pr(shown(k, best->residual[k]))) + ";";
    s += "SM;";
  }
  if (width) {
    std::vector<double> widths;
    for (const SeriesPoint& p : r.points) widths.push_back(p.width);
    panel(kBottom, widthTop, widths, &width->curve);
  }
  return s + "SP0;";
}

}  // namespace tavi
