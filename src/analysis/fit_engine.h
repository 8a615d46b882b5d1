#pragma once
// The least-squares run both fits share, on Ceres: the model's parameters p_i = origin_i +
// scale_i x q_i, so that the solver and the covariance see numbers of one size whatever the
// units (a centre of 3400 G beside a width of 1 G beside an area of 10^6); residuals in chunks of
// points, each with its automatic derivatives; the covariance from the Jacobian at the solution.
// Included only by the fits' own sources, which link Ceres.
#include <ceres/ceres.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "analysis/fit.h"
#include "analysis/fit_data.h"

namespace tavi::fit_engine {

template <int P>
struct Parameters {
  std::array<double, P> origin{};
  std::array<double, P> scale{};
  std::array<double, P> lower{};  // in the model's units; -inf / +inf where unbounded
  std::array<double, P> upper{};
  std::array<bool, P> fixed{};
  Parameters() {
    scale.fill(1);
    lower.fill(-std::numeric_limits<double>::infinity());
    upper.fill(std::numeric_limits<double>::infinity());
  }
};

template <int P>
struct Outcome {
  bool usable = false;
  std::array<double, P> value{};
  std::array<double, P> error{};
  std::array<double, P * P> covariance{};  // of the values, row by row; 0 for a fixed one
  std::vector<double> curve;
  double residualSquares = 0;
  int iterations = 0;
};

// Model: template <typename T> T operator()(const T* p, double field) const, p in model units.
template <int P, typename Model>
struct ChunkCost {
  const Model* model;
  const Parameters<P>* parameters;
  const double* fields;
  const double* values;
  int count;

  template <typename T>
  bool operator()(const T* q, T* residual) const {
    std::array<T, P> p;
    for (int i = 0; i < P; ++i) p[i] = parameters->origin[i] + parameters->scale[i] * q[i];
    for (int k = 0; k < count; ++k) residual[k] = values[k] - (*model)(p.data(), fields[k]);
    return true;
  }
};

inline constexpr int kChunk = 64;

template <int P, typename Model>
Outcome<P> run(const Model& model, const Parameters<P>& parameters,
               const std::vector<double>& fields, const std::vector<double>& values,
               int maxIterations) {
  Outcome<P> outcome;
  std::array<double, P> q{};  // the start is q = 0
  ceres::Problem problem;
  const int n = static_cast<int>(values.size());
  for (int start = 0; start < n; start += kChunk) {
    const int count = std::min(kChunk, n - start);
    using Cost = ChunkCost<P, Model>;
    auto* cost = new ceres::AutoDiffCostFunction<Cost, ceres::DYNAMIC, P>(
        new Cost{&model, &parameters, fields.data() + start, values.data() + start, count}, count);
    problem.AddResidualBlock(cost, nullptr, q.data());
  }
  std::vector<int> fixed;
  for (int i = 0; i < P; ++i) {
    if (parameters.fixed[i]) {
      fixed.push_back(i);
      continue;
    }
    if (std::isfinite(parameters.lower[i]))
      problem.SetParameterLowerBound(q.data(), i,
                                     (parameters.lower[i] - parameters.origin[i]) / parameters.scale[i]);
    if (std::isfinite(parameters.upper[i]))
      problem.SetParameterUpperBound(q.data(), i,
                                     (parameters.upper[i] - parameters.origin[i]) / parameters.scale[i]);
  }
  if (!fixed.empty()) problem.SetManifold(q.data(), new ceres::SubsetManifold(P, fixed));

  ceres::Solver::Options options;
  options.linear_solver_type = ceres::DENSE_QR;
  options.max_num_iterations = maxIterations;
  options.logging_type = ceres::SILENT;
  options.num_threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  options.function_tolerance = 1e-10;
  options.parameter_tolerance = 1e-10;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  outcome.iterations = summary.num_successful_steps + summary.num_unsuccessful_steps;
  if (!summary.IsSolutionUsable()) return outcome;

  for (int i = 0; i < P; ++i) outcome.value[i] = parameters.origin[i] + parameters.scale[i] * q[i];
  outcome.curve.resize(values.size());
  for (int k = 0; k < n; ++k) {
    outcome.curve[k] = model(outcome.value.data(), fields[k]);
    const double r = values[k] - outcome.curve[k];
    outcome.residualSquares += r * r;
  }

  const int free = P - static_cast<int>(fixed.size());
  const double variance = n > free ? outcome.residualSquares / (n - free) : 0;
  ceres::Covariance::Options covarianceOptions;
  covarianceOptions.algorithm_type = ceres::DENSE_SVD;
  covarianceOptions.num_threads = options.num_threads;
  ceres::Covariance covariance(covarianceOptions);
  std::vector<std::pair<const double*, const double*>> blocks{{q.data(), q.data()}};
  std::array<double, P * P> c{};
  if (covariance.Compute(blocks, &problem) && covariance.GetCovarianceBlock(q.data(), q.data(), c.data())) {
    for (int i = 0; i < P; ++i)
      outcome.error[i] = parameters.fixed[i] ? 0 : std::sqrt(std::max(0.0, c[i * P + i] * variance)) *
                                                       std::fabs(parameters.scale[i]);
    for (int i = 0; i < P; ++i)
      for (int j = 0; j < P; ++j)
        outcome.covariance[i * P + j] = parameters.fixed[i] || parameters.fixed[j]
                                            ? 0
                                            : c[i * P + j] * variance * parameters.scale[i] *
                                                  parameters.scale[j];
  } else {
    outcome.error.fill(std::numeric_limits<double>::quiet_NaN());
  }
  outcome.usable = true;
  return outcome;
}

// What every fit reports the same way: the baseline (the last two parameters), the fitted curve,
// the residual and its RMS, the points and the solver's iterations.
template <int P>
void reportCurves(const fit_data::Points& points, const Outcome<P>& outcome,
                  FittedBaseline& baseline, FitCurves& fit) {
  baseline.offset = {outcome.value[P - 2], outcome.error[P - 2]};
  baseline.slope = {outcome.value[P - 1], outcome.error[P - 1]};
  fit.curve = outcome.curve;
  fit.points = static_cast<int>(points.values.size());
  fit.residual.resize(points.values.size());
  for (size_t k = 0; k < points.values.size(); ++k)
    fit.residual[k] = points.values[k] - outcome.curve[k];
  fit.residualRms = std::sqrt(outcome.residualSquares / fit.points);
  fit.iterations = outcome.iterations;
}

}  // namespace tavi::fit_engine
