#pragma once
// The least-squares run both fits share, on Ceres: the model's parameters p_i = origin_i +
// scale_i x q_i, so that the solver and the covariance see numbers of one size whatever the
// units (a centre of 3400 G beside a width of 1 G beside an area of 10^6); residuals in chunks of
// points, each with the model's own derivatives. A parameter that ends at one of its bounds is
// fixed there and the fit finished without it, so the result is the fit of the model with that
// parameter at the bound (a box-constrained step stalls against a bound long before the
// minimum). The covariance comes from the Jacobian at the solution, by an eigen-decomposition
// that names what the data do not fix instead of giving nan. Included only by the fits' own
// sources, which link Ceres.
#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <concepts>
#include <limits>
#include <memory>
#include <mutex>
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
  // A parameter that ends on a bound is fixed there and the fit finished without it (the line
  // fits, whose fractions and widths stall against their bounds); otherwise bounds only hold.
  bool fixAtBounds = false;
  Parameters() {
    scale.fill(1);
    lower.fill(-std::numeric_limits<double>::infinity());
    upper.fill(std::numeric_limits<double>::infinity());
  }
};

template <int P>
struct Outcome {
  bool usable = false;
  bool stopped = false;  // the control asked the fit to stop
  std::array<double, P> value{};
  std::array<double, P> error{};       // nan where the data do not fix it
  std::array<bool, P> atBound{};       // ended at a bound and fixed there
  std::array<double, P * P> covariance{};  // model units; 0 for fixed parameters
  std::vector<double> curve;
  double residualSquares = 0;
  int iterations = 0;
};

// The solver's logging goes nowhere: what it would say (a rank-deficient covariance, a failed
// step) the fits report in their own words.
inline void silenceSolverLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    FLAGS_minloglevel = 3;  // glog's FATAL: only a crash is still printed
    FLAGS_stderrthreshold = 3;
    FLAGS_logtostderr = false;
  });
}

// Threads by the work of one evaluation of the model (points x line terms): the solver's
// threads cost more to wake than a small evaluation takes, so below a few hundred thousand
// terms one thread is fastest, and each further thread needs as much work again.
inline constexpr double kWorkPerThread = 4e5;
inline int threadsFor(double work) {
  int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (const int most = MostFitThreads.load(std::memory_order_relaxed); most > 0) cpus = std::min(cpus, most);
  return std::clamp(static_cast<int>(work / kWorkPerThread), 1, cpus);
}

// Model: double evaluate(const double* p, double field, double* gradient) const, p in model
// units: the model's value and, unless gradient is null, its derivatives in each of the P
// parameters. The residuals of a chunk of points and their Jacobian in the scaled parameters.
template <typename Model>
concept AnalyticModel = requires(const Model& m, const double* p, double field, double* gradient) {
  { m.evaluate(p, field, gradient) } -> std::convertible_to<double>;
};

template <int P, typename Model>
struct ChunkCost : ceres::CostFunction {
  const Model* model;
  const Parameters<P>* parameters;
  const double* fields;
  const double* values;
  int count;
  FitControl* control;

  ChunkCost(const Model* m, const Parameters<P>* ps, const double* f, const double* v, int n,
            FitControl* c)
      : model(m), parameters(ps), fields(f), values(v), count(n), control(c) {
    set_num_residuals(n);
    mutable_parameter_block_sizes()->push_back(P);
  }

  bool Evaluate(double const* const* blocks, double* residual, double** jacobians) const override {
    // A stop asked for fails the evaluation, which ends the solver's step at once.
    if (control && control->stop.load(std::memory_order_relaxed)) return false;
    const double* q = blocks[0];
    std::array<double, P> p;
    for (int i = 0; i < P; ++i) p[i] = parameters->origin[i] + parameters->scale[i] * q[i];
    double* rows = jacobians ? jacobians[0] : nullptr;
    std::array<double, P> gradient;
    for (int k = 0; k < count; ++k) {
      residual[k] = values[k] - model->evaluate(p.data(), fields[k], rows ? gradient.data() : nullptr);
      if (rows)
        for (int i = 0; i < P; ++i) rows[k * P + i] = -gradient[i] * parameters->scale[i];
    }
    return true;
  }
};

// A model of a few parameters written once as a template, T operator()(const T* p, double x)
// const (the series' laws): its derivatives are taken automatically.
template <int P, typename Model>
struct AutomaticChunk {
  const Model* model;
  const Parameters<P>* parameters;
  const double* fields;
  const double* values;
  int count;
  FitControl* control;

  template <typename T>
  bool operator()(const T* q, T* residual) const {
    if (control && control->stop.load(std::memory_order_relaxed)) return false;
    std::array<T, P> p;
    for (int i = 0; i < P; ++i) p[i] = parameters->origin[i] + parameters->scale[i] * q[i];
    for (int k = 0; k < count; ++k) residual[k] = values[k] - (*model)(p.data(), fields[k]);
    return true;
  }
};

template <int P, typename Model>
std::unique_ptr<ceres::CostFunction> chunkCost(const Model& model, const Parameters<P>& parameters,
                                               const double* fields, const double* values, int count,
                                               FitControl* control) {
  if constexpr (AnalyticModel<Model>) {
    return std::make_unique<ChunkCost<P, Model>>(&model, &parameters, fields, values, count, control);
  } else {
    using Chunk = AutomaticChunk<P, Model>;
    return std::make_unique<ceres::AutoDiffCostFunction<Chunk, ceres::DYNAMIC, P>>(
        new Chunk{&model, &parameters, fields, values, count, control}, count);
  }
}

template <typename Model>
double modelAt(const Model& model, const double* p, double field) {
  if constexpr (AnalyticModel<Model>)
    return model.evaluate(p, field, nullptr);
  else
    return model(p, field);
}

inline constexpr int kChunk = 256;

// Tells the control the iteration and the residual; stops the solver when asked, and ends a
// round as soon as a bounded parameter has sat on its bound for a few steps (the next round
// fixes it there).
template <int P>
struct Watch : ceres::IterationCallback {
  const double* q;
  const std::array<double, P>* lowerQ;
  const std::array<double, P>* upperQ;
  const std::array<bool, P>* fixed;
  FitControl* control;
  int points;
  int iterationsBefore;
  std::array<int, P> sitting{};
  bool fixAtBounds = false;
  bool boundReached = false;

  ceres::CallbackReturnType operator()(const ceres::IterationSummary& s) override {
    if (control) {
      control->iteration.store(iterationsBefore + s.iteration, std::memory_order_relaxed);
      control->residualRms.store(std::sqrt(2 * s.cost / std::max(1, points)),
                                 std::memory_order_relaxed);
      if (control->stop.load(std::memory_order_relaxed)) return ceres::SOLVER_ABORT;
    }
    for (int i = 0; i < P && fixAtBounds; ++i) {
      if ((*fixed)[i]) continue;
      const bool on = q[i] <= (*lowerQ)[i] + 1e-9 || q[i] >= (*upperQ)[i] - 1e-9;
      sitting[i] = on ? sitting[i] + 1 : 0;
      if (sitting[i] >= 3) boundReached = true;
    }
    return boundReached ? ceres::SOLVER_TERMINATE_SUCCESSFULLY : ceres::SOLVER_CONTINUE;
  }
};

template <int P, typename Model>
Outcome<P> run(const Model& model, const Parameters<P>& parameters,
               const std::vector<double>& fields, const std::vector<double>& values,
               int maxIterations, double work = 0, FitControl* control = nullptr,
               int threadsAsked = 0) {
  silenceSolverLog();
  Outcome<P> outcome;
  const int n = static_cast<int>(values.size());
  std::array<double, P> q{};  // the start is q = 0
  std::array<double, P> lowerQ, upperQ;
  for (int i = 0; i < P; ++i) {
    lowerQ[i] = (parameters.lower[i] - parameters.origin[i]) / parameters.scale[i];
    upperQ[i] = (parameters.upper[i] - parameters.origin[i]) / parameters.scale[i];
    if (parameters.scale[i] < 0) std::swap(lowerQ[i], upperQ[i]);
  }
  std::array<bool, P> fixed = parameters.fixed;
  const int threads = threadsAsked > 0 ? threadsAsked : threadsFor(work);

  // Rounds: each fits the parameters still free; one that sits on a bound at the end is fixed
  // there for the next.
  std::vector<std::unique_ptr<ceres::CostFunction>> costs;
  for (int start = 0; start < n; start += kChunk) {
    const int count = std::min(kChunk, n - start);
    costs.push_back(chunkCost<P>(model, parameters, fields.data() + start, values.data() + start,
                                 count, control));
  }
  ceres::Solver::Summary summary;
  // A round ends early when a parameter sits on its bound; if it then wants to leave, the next
  // round runs to the minimum without that rule.
  bool stopOnBound = true;
  for (int round = 0; round <= P + 1; ++round) {
    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    for (auto& cost : costs) problem.AddResidualBlock(cost.get(), nullptr, q.data());
    std::vector<int> held;
    for (int i = 0; i < P; ++i) {
      if (fixed[i]) {
        held.push_back(i);
        continue;
      }
      if (std::isfinite(lowerQ[i])) problem.SetParameterLowerBound(q.data(), i, lowerQ[i]);
      if (std::isfinite(upperQ[i])) problem.SetParameterUpperBound(q.data(), i, upperQ[i]);
    }
    if (static_cast<int>(held.size()) == P) break;
    if (!held.empty()) problem.SetManifold(q.data(), new ceres::SubsetManifold(P, held));

    Watch<P> watch;
    watch.q = q.data();
    watch.lowerQ = &lowerQ;
    watch.upperQ = &upperQ;
    watch.fixed = &fixed;
    watch.control = control;
    watch.points = n;
    watch.iterationsBefore = outcome.iterations;
    watch.fixAtBounds = parameters.fixAtBounds && stopOnBound;
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
    options.max_num_iterations = std::max(1, maxIterations - outcome.iterations);
    options.logging_type = ceres::SILENT;
    options.num_threads = threads;
    options.function_tolerance = 1e-10;
    options.parameter_tolerance = 1e-10;
    options.update_state_every_iteration = true;
    options.callbacks.push_back(&watch);
    ceres::Solve(options, &problem, &summary);
    outcome.iterations += summary.iterations.empty() ? 0 : summary.iterations.back().iteration;
    if (control && control->stop.load()) {
      outcome.stopped = true;
      return outcome;
    }
    if (!summary.IsSolutionUsable()) return outcome;
    bool newlyAtBound = false;
    // The gradient of the squares in the scaled parameters: a parameter on a bound stays
    // there only where the squares would grow by leaving it (it did not just pass by).
    std::array<double, P> gradient{};
    if (parameters.fixAtBounds) {
      std::vector<double> r(kChunk), j(static_cast<size_t>(kChunk) * P);
      const double* at[] = {q.data()};
      double* js[] = {j.data()};
      for (auto& cost : costs) {
        if (!cost->Evaluate(at, r.data(), js)) break;
        for (int k = 0; k < cost->num_residuals(); ++k)
          for (int i = 0; i < P; ++i) gradient[i] += r[k] * j[k * P + i];
      }
    }
    for (int i = 0; i < P && parameters.fixAtBounds; ++i) {
      if (fixed[i]) continue;
      const double width = std::max(1.0, upperQ[i] - lowerQ[i]);
      if (std::isfinite(lowerQ[i]) && q[i] <= lowerQ[i] + 1e-7 * width && gradient[i] >= 0) {
        q[i] = lowerQ[i];
      } else if (std::isfinite(upperQ[i]) && q[i] >= upperQ[i] - 1e-7 * width && gradient[i] <= 0) {
        q[i] = upperQ[i];
      } else {
        continue;
      }
      fixed[i] = true;
      outcome.atBound[i] = true;
      newlyAtBound = true;
    }
    if (!newlyAtBound) {
      if (!watch.boundReached) break;
      stopOnBound = false;
    }
  }

  for (int i = 0; i < P; ++i) outcome.value[i] = parameters.origin[i] + parameters.scale[i] * q[i];
  outcome.curve.resize(values.size());
  for (int k = 0; k < n; ++k) {
    outcome.curve[k] = modelAt(model, outcome.value.data(), fields[k]);
    const double r = values[k] - outcome.curve[k];
    outcome.residualSquares += r * r;
  }

  // The covariance of the free parameters: (J^T J)^-1 times the residual variance, J the
  // Jacobian in the scaled parameters, inverted on the eigenvalues the data fix; a parameter
  // that leans on an eigenvector the data leave open has no error to give.
  std::vector<int> free;
  for (int i = 0; i < P; ++i)
    if (!fixed[i]) free.push_back(i);
  const int m = static_cast<int>(free.size());
  Eigen::MatrixXd freeColumns(n, m);
  std::vector<double> residual(kChunk), jacobian(static_cast<size_t>(kChunk) * P);
  const double* blocks[] = {q.data()};
  double* jacobians[] = {jacobian.data()};
  int row = 0;
  for (auto& cost : costs) {
    const int count = cost->num_residuals();
    if (!cost->Evaluate(blocks, residual.data(), jacobians)) {
      outcome.stopped = control && control->stop.load();
      return outcome;
    }
    for (int k = 0; k < count; ++k, ++row)
      for (int a = 0; a < m; ++a) freeColumns(row, a) = jacobian[k * P + free[a]];
  }
  Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(m, m);
  normal.selfadjointView<Eigen::Lower>().rankUpdate(freeColumns.transpose());
  const double variance = n > m ? outcome.residualSquares / (n - m) : 0;
  outcome.error.fill(0);
  if (m > 0) {
    normal = normal.selfadjointView<Eigen::Lower>();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(normal);
    const Eigen::VectorXd& lambda = eigen.eigenvalues();
    const double largest = std::max(lambda.maxCoeff(), 0.0);
    Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(m, m);
    std::vector<bool> open(m, false);
    for (int e = 0; e < m; ++e) {
      const Eigen::VectorXd v = eigen.eigenvectors().col(e);
      if (lambda(e) > largest * 1e-12 && lambda(e) > 0) {
        inverse += v * v.transpose() / lambda(e);
      } else {
        for (int a = 0; a < m; ++a)
          if (std::fabs(v(a)) > 1e-3) open[a] = true;
      }
    }
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b)
        outcome.covariance[free[a] * P + free[b]] =
            inverse(a, b) * variance * parameters.scale[free[a]] * parameters.scale[free[b]];
    for (int a = 0; a < m; ++a)
      outcome.error[free[a]] = open[a] || largest == 0
                                   ? std::numeric_limits<double>::quiet_NaN()
                                   : std::sqrt(std::max(0.0, outcome.covariance[free[a] * P + free[a]]));
  }
  outcome.usable = true;
  return outcome;
}

// What every fit reports the same way: the baseline (the last two parameters), the fitted curve,
// the residual and its RMS, the points, the solver's iterations, the parameters at a bound and
// the covariance of the free ones.
template <int P>
void reportCurves(const fit_data::Points& points, const Outcome<P>& outcome,
                  FittedBaseline& baseline, FitCurves& fit) {
  baseline.offset = {outcome.value[P - 2], outcome.error[P - 2]};
  baseline.slope = {outcome.value[P - 1], outcome.error[P - 1]};
  fit.curve = outcome.curve;
  fit.points = static_cast<int>(points.values.size());
  fit.residual.resize(points.values.size());
  fit.baseline.resize(points.values.size());
  for (size_t k = 0; k < points.values.size(); ++k) {
    fit.residual[k] = points.values[k] - outcome.curve[k];
    fit.baseline[k] = outcome.value[P - 2] + outcome.value[P - 1] * (points.fields[k] - points.middleField);
  }
  fit.residualRms = std::sqrt(outcome.residualSquares / fit.points);
  fit.iterations = outcome.iterations;
}

// An estimate of parameter i of the outcome, with its bound and the reason an error is missing.
template <int P>
Estimate estimateOf(const Outcome<P>& outcome, int i) {
  Estimate e{outcome.value[i], outcome.error[i]};
  e.atBound = outcome.atBound[i];
  return e;
}

}  // namespace tavi::fit_engine
