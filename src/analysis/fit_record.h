#pragma once
// A fit's results as a lab book keeps them: a CSV file (every figure with its standard error,
// the verdict, the covariance of the fitted parameters, the array, points and model) and a
// picture of the data, the fit and the residual, drawn as HP-GL so that the plot renderer makes
// it an SVG, PNG or PDF page. Plain functions of the results, for the menu and the batch tools.
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/hyperfine_fit.h"
#include "analysis/line_fit.h"

namespace tavi {

struct FitFigure {
  std::string name;  // "B0 1", "a1", "g"
  Estimate estimate;
  std::string unit;  // "G", "counts x G^2", ""
};

struct FitRecord {
  std::string title;  // the report's first line
  std::string model;  // "2 pseudo-Voigt derivative lines", "hyperfine pattern 1 x I = 1"
  int array = 0;
  std::string file;   // the data file the array came from; may be empty
  int first = 0, last = 0;
  std::vector<FitFigure> figures;
  std::vector<double> fields;  // G, of the points first..last
  std::vector<double> data;    // counts
  FitCurves fit;
  std::string anotherMinimum;
};

FitRecord lineFitRecord(const SpectrumRange& range, int array, const LineFitRequest& request,
                        const LineFitResult& result, const std::string& title);
FitRecord hyperfineFitRecord(const SpectrumRange& range, int array,
                             const HyperfineFitRequest& request, const HyperfineFitResult& result,
                             const std::string& title);

// The CSV text, CR LF line ends, numbers with all their digits.
std::string fitCsv(const FitRecord& record);
// The HP-GL of the page: data and fit above, the residual below, on the field axis, with the
// title and the verdict.
std::string fitPlot(const FitRecord& record);

}  // namespace tavi
