// " Power saturation", " Modulation series", " Kinetics", " Temperature series": a run of
// consecutive arrays, each measured between the cursors the same way, its quantity from its
// header (or typed where the header does not hold it), the series fitted and reported, and the
// result kept as CSV and a picture when asked.
#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "analysis/series.h"
#include "core/menu_bar.h"
#include "files/stack_axis.h"
#include "interchange/blocks.h"
#include "manipulation/analysis.h"
#include "manipulation/arithmetic.h"
#include "platform/files/files.h"
#include "platform/input/line_input.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "plotting/hpgl_render.h"

namespace tavi {

using namespace analysis_dialogue;

namespace {

// Seconds since the epoch of a header's date (mm-dd-yyyy) and time (hh:mm:ss), as the
// acquisition writes them; false where they are not set.
bool headerSeconds(const ArrayHeader& h, double& seconds) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(h.date.trimmed().c_str(), "%d-%d-%d", &month, &day, &year) != 3 ||
      std::sscanf(h.time.trimmed().c_str(), "%d:%d:%d", &hour, &minute, &second) != 3)
    return false;
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  seconds = static_cast<double>(timegm(&t));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A number typed, `offered` taken for Enter alone; asked again until it is one within the range.
double askRealOffered(Platform& p, const std::string& prompt, double offered, double low, double high) {
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.6g", offered);
  for (;;) {
    ClearLine(p, 1);
    std::string typed = lineInput(p, prompt + "(Enter for " + shown + ") ", AnswerMarker::kNone);
    std::erase(typed, ' ');
    if (typed.empty()) return offered;
    char* end = nullptr;
    const double v = std::strtod(typed.c_str(), &end);
    if (end == typed.c_str() + typed.size() && std::isfinite(v) && v >= low && v <= high) return v;
  }
}

// Where an array's quantity came from, for the report: the second axis of a stack read from a
// file (its rows share one header, so the axis is taken before the header).
struct QuantitySource {
  std::string axisFile, axisName, axisUnit;
  int fromAxis = 0;
};

// The quantity of array a from the second axis of the stack it was read from, else its header,
// else typed (the temperature a series run kept for the array offered).
double quantityOf(const Workspace& ws, Platform& p, SeriesKind kind, int a, QuantitySource& source) {
  if (const std::optional<StackAxisValue> axis = stackAxisValue(ws, a))
    if (const std::optional<double> q = seriesQuantityFromAxis(kind, axis->unit, axis->value)) {
      source.axisFile = axis->source;
      source.axisName = interchange::pcText(axis->name);
      source.axisUnit = interchange::pcText(axis->unit);
      ++source.fromAxis;
      return *q;
    }
  const ArrayHeader& h = ws.ArrayHeaders[a];
  const std::string of = " of array " + std::to_string(a);
  switch (kind) {
    case SeriesKind::power:
      if (h.power > 0) return h.power;
      return askReal(p, "Power" + of + " in mW ", 1e-9, 1e9);
    case SeriesKind::modulation:
      if (h.modAmp > 0) return h.modAmp;
      return askReal(p, "Modulation amplitude" + of + " in G ", 1e-9, 1e6);
    case SeriesKind::kinetics: {
      double seconds = 0;
      if (headerSeconds(h, seconds)) return seconds;
      return askReal(p, "Time" + of + " in s ", 0, 1e12);
    }
    case SeriesKind::temperature: {
      const std::vector<float>& kept = ws.Acquisition.SeriesTemperatures;
      if (a < static_cast<int>(kept.size()) && kept[static_cast<size_t>(a)] > 0)
        return askRealOffered(p, "Temperature" + of + " in K ", kept[static_cast<size_t>(a)], 1e-6, 1e5);
      return askReal(p, "Temperature" + of + " in K ", 1e-6, 1e5);
    }
  }
  return 0;
}

// A figure with its error to two significant digits of the error, the value to the same place.
std::string withError(const Estimate& e) {
  if (!std::isfinite(e.value)) return "not determined";
  if (!(e.error > 0) || !std::isfinite(e.error)) return fixed(e.value, 4) + " +- not determined";
  const int decimals = std::max(0, 1 - static_cast<int>(std::floor(std::log10(e.error))));
  return fixed(e.value, decimals) + " +- " + fixed(e.error, decimals);
}

std::string shortNumber(double v) {
  char text[24];
  std::snprintf(text, sizeof text, "%.5g", v);
  return text;
}

void reportSeries(Platform& p, const SeriesResult& r, int first, int last, int from, int to,
                  const QuantitySource& source) {
  startReport(p);
  reportLine(p, std::string(seriesQuantityName(r.kind)) + " series of arrays " + std::to_string(first) +
                    " to " + std::to_string(last) + ", points " + std::to_string(from) + " to " +
                    std::to_string(to) + ", " +
                    (r.measure == SeriesMeasure::doubleIntegral ? "double integrals" : "peak-to-peak"));
  if (source.fromAxis > 0) {
    std::string axis = source.axisName.empty() ? "unnamed" : source.axisName;
    if (!source.axisUnit.empty()) axis += ", " + source.axisUnit;
    const std::string line = std::string(seriesQuantityName(r.kind)) + " of " +
                             std::to_string(source.fromAxis) + " arrays from the second axis (" +
                             axis + ") of";
    if (line.size() + 1 + source.axisFile.size() <= 78) {
      reportLine(p, line + " " + source.axisFile);
    } else {
      reportLine(p, line);
      reportLine(p, "  " + source.axisFile);
    }
  }
  // Times read from the headers are seconds since 1970, alike to five digits: the table gives
  // each from the series' earliest, as the fit takes them.
  double origin = 0;
  if (r.kind == SeriesKind::kinetics && !r.points.empty())
    origin = std::min_element(r.points.begin(), r.points.end(), [](const SeriesPoint& a, const SeriesPoint& b) {
               return a.quantity < b.quantity;
             })->quantity;
  std::string row;
  for (const SeriesPoint& pt : r.points) {
    std::string cell = std::to_string(pt.array) + ": " + shortNumber(pt.quantity - origin) + " " +
                       seriesQuantityUnit(r.kind) + " " + shortNumber(pt.value);
    if (row.size() + cell.size() + 2 > 78) {
      reportLine(p, row);
      row.clear();
    }
    row += (row.empty() ? "" : "  ") + cell;
  }
  if (!row.empty()) reportLine(p, row);
  if (r.refusal) {
    reportLine(p, (r.refusal->array >= 0 ? "Array " + std::to_string(r.refusal->array) + ": "
                                          : std::string("The series: ")) +
                      r.refusal->reason + ": nothing fitted.");
    return;
  }
  for (size_t m = 0; m < r.models.size(); ++m) {
    const SeriesModel& model = r.models[m];
    if (!model.usable) {
      reportLine(p, model.name + ": no solution");
      continue;
    }
    const bool better = r.kind != SeriesKind::power;  // a modulation series ranks its amplitude laws
    reportLine(p, model.name + " " + model.formula + (better && m == 0 ? "  (the better)" : ""));
    // A figure that would run past the screen's edge starts a line of its own, as the table's
    // cells do, rather than be split by the screen's wrap.
    std::string figures;
    for (const SeriesFigure& f : model.figures) {
      const std::string figure =
          "  " + f.name + " = " + withError(f.estimate) + (f.unit.empty() ? "" : " " + f.unit);
      if (!figures.empty() && figures.size() + figure.size() > 78) {
        reportLine(p, figures);
        figures.clear();
      }
      figures += figure;
    }
    reportLine(p, figures);
    reportLine(p, "  " + model.verdict.line);
  }
  for (const SeriesFigure& f : r.derived)
    reportLine(p, f.name + " = " + withError(f.estimate) + " " + f.unit);
}

// The result kept where the operator names it: the table as CSV, the fit as a page picture.
void keepResult(Workspace&, Platform& p, const SeriesResult& r) {
  const std::string csv = lineInput(p, "File for the table, .CSV (Enter for none)");
  if (!csv.empty()) {
    const ErrorNumber e = writeWholeFiles(p.files, {{csv, seriesCsv(r)}});
    reportLine(p, e == kNoError ? "Table written to " + csv
                                : "Cannot write " + csv + ": error " + std::to_string(e));
  }
  const std::string picture = lineInput(p, "Picture of the fit, .SVG .PNG or .PDF (Enter for none)");
  if (picture.empty()) return;
  ResolvedPath where;
  PictureFormat format;
  ErrorNumber e = pictureFormatOf(picture, format) ? resolvePath(p.files, picture, where)
                                                   : kIllegalFunctionCall;
  if (e == kNoError) e = writePagePicture(interpretHpgl(seriesPlot(r)), where.host.string());
  reportLine(p, e == kNoError ? "Picture written to " + picture
                              : "Cannot write " + picture + ": error " + std::to_string(e));
}

void seriesOperation(Workspace& ws, Platform& p, SeriesKind kind) {
  ClearLine(p, 1);
  const int first = AskArrayNumber(ws, p, "First array of the series (0 -");
  ClearLine(p, 1);
  const int last = AskArrayNumber(ws, p, "Last array of the series (0 -");
  seriesOfArrays(ws, p, kind, first, last);
}

}  // namespace

void seriesOfArrays(Workspace& ws, Platform& p, SeriesKind kind, int first, int last) {
  const int measureAnswer =
      askInteger(p, "Measure by 1 double integral, 2 peak-to-peak amplitude ", 1, 2);
  const SeriesMeasure measure =
      measureAnswer == 1 ? SeriesMeasure::doubleIntegral : SeriesMeasure::peakToPeak;
  double broadening = kDefaultBroadening;
  if (kind == SeriesKind::modulation)
    broadening = askReal(p, "Broadening the line may take, in % ", 0.01, 100) / 100;
  int endPoints = 1;
  if (measure == SeriesMeasure::doubleIntegral) {
    const float bound = endPointBound(ws);
    if (bound < 1) {
      ClearLine(p, 1);
      reportLine(p, "The cursors are too close together for a baseline: nothing is fitted.");
      return;
    }
    endPoints = askInteger(p, "Number of points at each end for the baselines ", 1,
                           static_cast<int>(std::floor(bound)));
  }
  const PointRange range = cursorRange(ws);
  std::vector<SeriesPoint> points;
  std::optional<SeriesRefusal> refusal;
  QuantitySource source;
  const int step = last >= first ? 1 : -1;
  for (int a = first;; a += step) {
    SeriesPoint point;
    point.array = a;
    point.quantity = quantityOf(ws, p, kind, a, source);
    const std::span<const int16_t> samples = samplesOf(ws, a);
    const int to = std::min(range.right, static_cast<int>(samples.size()) - 1);
    if (auto why = measureSpectrum(samples, ws.ArrayHeaders[a], range.left, to, measure, endPoints, point))
      refusal = refusal ? refusal : why;
    else
      points.push_back(point);
    if (a == last) break;
  }
  SeriesResult result;
  if (refusal) {
    result.kind = kind;
    result.measure = measure;
    result.points = points;
    result.refusal = refusal;
  } else {
    result = fitSeries(kind, measure, points, broadening);
  }
  reportSeries(p, result, first, last, range.left, range.right, source);
  if (!result.refusal) keepResult(ws, p, result);
}

void powerSaturationOperation(Workspace& ws, Platform& p) { seriesOperation(ws, p, SeriesKind::power); }
void modulationSeriesOperation(Workspace& ws, Platform& p) {
  seriesOperation(ws, p, SeriesKind::modulation);
}
void kineticsOperation(Workspace& ws, Platform& p) { seriesOperation(ws, p, SeriesKind::kinetics); }
void temperatureSeriesOperation(Workspace& ws, Platform& p) {
  seriesOperation(ws, p, SeriesKind::temperature);
}

}  // namespace tavi
