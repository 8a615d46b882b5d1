// The fits of the benchmark against scipy: each case's synthetic spectrum, the model and the start
// values as JSON on standard output, with the time of the program's own fit from those starts
// (the median of several runs) and what it reached; fits_vs_scipy.py fits the same data from
// the same starts with scipy's least_squares and reports the ratios. With --crossover, the time
// of hyperfine fits of growing size on one thread and on the threads the size chooses.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/fit_data.h"
#include "analysis/hyperfine_fit.h"
#include "analysis/line_fit.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

using nlohmann::json;
using synthetic::Absorption;

double medianSeconds(const std::function<void()>& fit, int runs) {
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    fit();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

const char* shapeName(LineShape s) {
  return s == LineShape::lorentzian ? "lorentzian" : s == LineShape::gaussian ? "gaussian" : "pseudoVoigt";
}

json spectrumJson(const fit_data::Points& points) {
  return {{"fields", points.fields}, {"values", points.values}, {"middle", points.middleField}};
}

fit_data::Points pointsOf(const synthetic::Spectrum& s) {
  fit_data::Points points;
  fit_data::pointsOf(s.all(), 0, points);
  return points;
}

// A line fit from the given starts: the start vector as the engine takes it (centre, width,
// area, fraction a line, then the end line's offset and slope).
json lineCase(const std::string& name, const synthetic::Spectrum& s, LineShape shape,
              const std::vector<LineStart>& starts, int runs) {
  const fit_data::Points points = pointsOf(s);
  const fit_data::Line base = fit_data::endLine(points);
  LineFitRequest request;
  request.shape = shape;
  request.lines = static_cast<int>(starts.size());
  request.starts = starts;
  LineFitResult result;
  const double seconds = medianSeconds([&] { result = fitLines(s.all(), request); }, runs);
  std::vector<double> start, reached;
  for (const LineStart& l : starts) {
    start.insert(start.end(), {l.centre, l.widthPp, l.area, shape == LineShape::pseudoVoigt ? l.fraction
                                                             : shape == LineShape::lorentzian ? 1.0 : 0.0});
  }
  start.insert(start.end(), {base.offset, base.slope});
  for (const FittedLine& l : result.lines)
    reached.insert(reached.end(), {l.centre.value, l.widthPp.value, l.area.value, l.fraction.value});
  reached.insert(reached.end(), {result.baseline.offset.value, result.baseline.slope.value});
  json atBound = json::array();
  for (const FittedLine& l : result.lines) atBound.push_back(l.fraction.atBound);
  return {{"name", name},           {"kind", "lines"},      {"shape", shapeName(shape)},
          {"points", points.values.size()}, {"spectrum", spectrumJson(points)},
          {"start", start},         {"seconds", seconds},   {"reached", reached},
          {"rms", result.fit.residualRms},   {"iterations", result.fit.iterations},
          {"fractionAtBound", atBound}, {"status", static_cast<int>(result.status)}};
}

// The pattern's lines as the model takes them: each line's projections and weight.
json patternJson(const std::vector<NuclearGroup>& groups) {
  std::vector<std::vector<double>> lines{{}};
  std::vector<double> weights{1};
  for (const NuclearGroup& g : groups) {
    const std::vector<double> row = equivalentNucleiIntensities(g.count, g.twiceSpin);
    double total = 0;
    for (double w : row) total += w;
    std::vector<std::vector<double>> next;
    std::vector<double> nextWeights;
    for (size_t l = 0; l < lines.size(); ++l)
      for (size_t m = 0; m < row.size(); ++m) {
        std::vector<double> p = lines[l];
        p.push_back(-0.5 * g.count * g.twiceSpin + static_cast<double>(m));
        next.push_back(p);
        nextWeights.push_back(weights[l] * row[m] / total);
      }
    lines = next;
    weights = nextWeights;
  }
  return {{"projections", lines}, {"weights", weights}};
}

json hyperfineCase(const std::string& name, const synthetic::Spectrum& s, LineShape shape,
                   const std::vector<NuclearGroup>& groups, double centre, double width,
                   double fraction, int runs) {
  const fit_data::Points points = pointsOf(s);
  const fit_data::Line base = fit_data::endLine(points);
  const fit_data::Absorption absorption = fit_data::absorptionOf(points, base);
  HyperfineFitRequest request;
  request.shape = shape;
  request.groups = groups;
  request.centre = centre;
  request.widthPp = width;
  request.fraction = fraction;
  HyperfineFitResult result;
  const double seconds = medianSeconds([&] { result = fitHyperfinePattern(s.all(), request); }, runs);
  const double eta = shape == LineShape::lorentzian ? 1 : shape == LineShape::gaussian ? 0 : fraction;
  std::vector<double> start{centre, width, absorption.area, eta};
  for (const NuclearGroup& g : groups) start.push_back(g.coupling);
  start.insert(start.end(), {base.offset, base.slope});
  std::vector<double> reached{result.centre.value, result.widthPp.value, result.area.value,
                              result.fraction.value};
  for (const FittedCoupling& c : result.couplings) reached.push_back(c.gauss.value);
  reached.insert(reached.end(), {result.baseline.offset.value, result.baseline.slope.value});
  return {{"name", name},           {"kind", "hyperfine"},  {"shape", shapeName(shape)},
          {"points", points.values.size()}, {"spectrum", spectrumJson(points)},
          {"pattern", patternJson(groups)}, {"start", start}, {"seconds", seconds},
          {"reached", reached},     {"rms", result.fit.residualRms},
          {"iterations", result.fit.iterations}, {"status", static_cast<int>(result.status)}};
}

// A nitroxide with two kinds of protons, every nucleus its own line (18 lines).
std::vector<Absorption> nitroxideWithProtons(const Absorption& line) {
  const std::vector<std::pair<int, double>> nuclei{{2, 14.5}, {1, 3.2}, {1, 3.2}, {1, 1.1}};
  std::vector<Absorption> lines;
  const std::function<void(size_t, double, double)> lay = [&](size_t k, double field, double share) {
    if (k == nuclei.size()) {
      Absorption a = line;
      a.centre = field;
      a.area = line.area * share;
      lines.push_back(a);
      return;
    }
    for (int twiceM = -nuclei[k].first; twiceM <= nuclei[k].first; twiceM += 2)
      lay(k + 1, field - nuclei[k].second * twiceM / 2.0, share / (nuclei[k].first + 1));
  };
  lay(0, line.centre, 1);
  return lines;
}

json cases() {
  json all = json::array();
  for (int n : {1024, 8192}) {
    const int runs = n == 1024 ? 21 : 9;
    const std::string at = " at " + std::to_string(n);
    {
      const ArrayHeader h = synthetic::headerOf(3400, 60, n, 9.5);
      const synthetic::Spectrum s = synthetic::spectrum(h, {{LineShape::lorentzian, 3398.2, 2.5, 2.0e4, 1}}, 8, 11);
      all.push_back(lineCase("1 Lorentzian line" + at, s, LineShape::lorentzian, {{3398.0, 2.3, 1.8e4, 1}}, runs));
    }
    {
      const ArrayHeader h = synthetic::headerOf(3400, 80, n, 9.5);
      const synthetic::Spectrum s = synthetic::spectrum(h,
                                                        {{LineShape::pseudoVoigt, 3380, 2.0, 2.0e4, 0.3},
                                                         {LineShape::pseudoVoigt, 3386, 2.5, 3.0e4, 0.5},
                                                         {LineShape::pseudoVoigt, 3405, 3.0, 4.0e4, 0.7},
                                                         {LineShape::pseudoVoigt, 3412, 2.0, 1.5e4, 0.4}},
                                                        5, 2);
      LineFitRequest request;
      request.lines = 4;
      all.push_back(lineCase("4 pseudo-Voigt lines" + at, s, LineShape::pseudoVoigt,
                             lineStartsFromData(s.all(), request), runs));
    }
    {
      // Lines a little more Lorentzian than Lorentzian: the fraction ends at its bound 1.
      const ArrayHeader h = synthetic::headerOf(3400, 60, n, 9.5);
      const synthetic::Spectrum s = synthetic::spectrum(
          h, {{LineShape::pseudoVoigt, 3392, 2.0, 4e4, 1.03}, {LineShape::pseudoVoigt, 3405, 3.0, 6e4, 1.03}}, 6, 4);
      all.push_back(lineCase("2 pseudo-Voigt lines, fraction at its bound" + at, s, LineShape::pseudoVoigt,
                             {{3392.1, 2.1, 3.6e4, 0.5}, {3404.8, 2.8, 5.5e4, 0.5}}, runs));
    }
    {
      const ArrayHeader h = synthetic::headerOf(3385, 60, n, 9.5);
      std::vector<Absorption> lines;
      for (int m = -1; m <= 1; ++m) lines.push_back({LineShape::lorentzian, 3385.0 - 15.6 * m, 1.4, 2.0e4, 1});
      const synthetic::Spectrum s = synthetic::spectrum(h, lines, 5, 21);
      all.push_back(hyperfineCase("3-line nitroxide pattern" + at, s, LineShape::lorentzian, {{1, 2, 15.3}},
                                  3385.1, 1.5, 1, runs));
    }
    {
      const ArrayHeader h = synthetic::headerOf(3385, 60, n, 9.5);
      const synthetic::Spectrum s = synthetic::spectrum(
          h, nitroxideWithProtons({LineShape::pseudoVoigt, 3385, 0.5, 3.0e4, 0.4}), 5, 1);
      all.push_back(hyperfineCase("18-line pattern, three groups" + at, s, LineShape::pseudoVoigt,
                                  {{1, 2, 14.3}, {2, 1, 3.25}, {1, 1, 1.08}}, 3385.02, 0.52, 0.5, runs));
    }
  }
  return all;
}

// Patterns of more and more lines at 8192 points: the time on one thread, on the threads the
// size chooses, and on every CPU.
json crossover() {
  json rows = json::array();
  const ArrayHeader h = synthetic::headerOf(3385, 100, 8192, 9.5);
  std::vector<Absorption> lines;
  for (int m = -1; m <= 1; ++m) lines.push_back({LineShape::gaussian, 3385.0 - 15 * m, 1.0, 2e4, 0});
  const synthetic::Spectrum s = synthetic::spectrum(h, lines, 4, 5);
  const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<std::vector<NuclearGroup>> patterns = {
      {{1, 2, 15.0}},
      {{1, 2, 15.0}, {1, 1, 0.05}},
      {{1, 2, 15.0}, {1, 3, 0.05}},
      {{1, 2, 15.0}, {1, 5, 0.05}},
      {{1, 2, 15.0}, {1, 7, 0.05}},
      {{1, 2, 15.0}, {3, 7, 0.05}},
      {{1, 2, 15.0}, {1, 7, 0.05}, {1, 7, 0.02}},
      {{1, 2, 15.0}, {4, 7, 0.05}, {1, 7, 0.02}},
      {{1, 2, 15.0}, {4, 7, 0.05}, {4, 7, 0.02}},
  };
  for (const auto& groups : patterns) {
    HyperfineFitRequest request;
    request.shape = LineShape::gaussian;
    request.groups = groups;
    request.centre = 3385;
    request.widthPp = 1;
    request.maxIterations = 10;  // the same work in every run: at most ten iterations
    json row{{"lines", hyperfineLineCount(request.groups)}, {"points", 8192}};
    for (int threads : {1, 0, cpus}) {
      request.threads = threads;
      const double seconds = medianSeconds([&] { fitHyperfinePattern(s.all(), request); }, 7);
      row[threads == 1 ? "oneThread" : threads == 0 ? "chosen" : "allCpus"] = seconds;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace
}  // namespace tavi

int main(int argc, char** argv) {
  const bool cross = argc > 1 && std::strcmp(argv[1], "--crossover") == 0;
  std::cout << (cross ? tavi::crossover() : tavi::cases()).dump() << "\n";
  return 0;
}
