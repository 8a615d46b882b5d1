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

// Model: double evaluate(const double* p, double field, double* gradient) const, p in model
// units: the model's value and, unless gradient is null, its derivatives in each of the P
// parameters. The residuals of a chunk of points and their Jacobian in the scaled parameters.
template <typename Model>
concept AnalyticModel = requires(const Model& m, const double* p, double field, double* gradient) {
  { m.evaluate(p, field, gradient) } -> std::convertible_to<double>;
};

// Which parameters the solver moves in a round: the free ones, in order, as one block; the
// others keep their values in q. Fixed parameters so never reach the solver (a manifold that
// holds a subset would multiply every chunk's Jacobian by its own at every evaluation).
template <int P>
struct FreeLayout {
  std::array<int, P> index{};  // the parameter of each free position
  int count = 0;
  std::array<double, P> q{};  // every parameter's scaled value; the fixed ones are read here
  // p in model units from the free block x.
  std::array<double, P> modelValues(const Parameters<P>& ps, const double* x) const {
    std::array<double, P> all = q;
    for (int a = 0; a < count; ++a) all[index[a]] = x[a];
    std::array<double, P> p;
    for (int i = 0; i < P; ++i) p[i] = ps.origin[i] + ps.scale[i] * all[i];
    return p;
  }
};

// A chunk's cost, told the size of the free block before each round's problem takes it.
struct FreeBlockCost : ceres::CostFunction {
  void setFreeCount(int count) { mutable_parameter_block_sizes()->assign(1, count); }
};

template <int P, typename Model>
struct ChunkCost : FreeBlockCost {
  const Model* model;
  const Parameters<P>* parameters;
  const FreeLayout<P>* layout;
  const double* fields;
  const double* values;
  int count;
  FitControl* control;

  ChunkCost(const Model* m, const Parameters<P>* ps, const FreeLayout<P>* l, const double* f,
            const double* v, int n, FitControl* c)
      : model(m), parameters(ps), layout(l), fields(f), values(v), count(n), control(c) {
    set_num_residuals(n);
  }

  bool Evaluate(double const* const* blocks, double* residual, double** jacobians) const override {
    // A stop asked for fails the evaluation, which ends the solver's step at once.
    if (control && control->stop.load(std::memory_order_relaxed)) return false;
    const std::array<double, P> p = layout->modelValues(*parameters, blocks[0]);
    double* rows = jacobians ? jacobians[0] : nullptr;
    if (!rows) {
      for (int k = 0; k < count; ++k)
        residual[k] = values[k] - model->evaluate(p.data(), fields[k], nullptr);
      return true;
    }
    const int F = layout->count;
    std::array<double, P> factor;
    for (int a = 0; a < F; ++a) factor[a] = -parameters->scale[layout->index[a]];
    std::array<double, P> gradient;
    for (int k = 0; k < count; ++k, rows += F) {
      residual[k] = values[k] - model->evaluate(p.data(), fields[k], gradient.data());
      for (int a = 0; a < F; ++a) rows[a] = gradient[layout->index[a]] * factor[a];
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

// The automatic derivatives in all P parameters, given to the solver in the free ones only.
template <int P>
struct FreeOfAll : FreeBlockCost {
  std::unique_ptr<ceres::CostFunction> all;
  const FreeLayout<P>* layout;
  FreeOfAll(std::unique_ptr<ceres::CostFunction> a, const FreeLayout<P>* l)
      : all(std::move(a)), layout(l) {
    set_num_residuals(all->num_residuals());
  }
  bool Evaluate(double const* const* blocks, double* residual, double** jacobians) const override {
    std::array<double, P> q = layout->q;
    for (int a = 0; a < layout->count; ++a) q[layout->index[a]] = blocks[0][a];
    const double* at[] = {q.data()};
    if (!jacobians || !jacobians[0]) return all->Evaluate(at, residual, nullptr);
    const int n = num_residuals(), F = layout->count;
    std::vector<double> rows(static_cast<size_t>(n) * P);
    double* js[] = {rows.data()};
    if (!all->Evaluate(at, residual, js)) return false;
    for (int k = 0; k < n; ++k)
      for (int a = 0; a < F; ++a)
        jacobians[0][k * F + a] = rows[static_cast<size_t>(k) * P + layout->index[a]];
    return true;
  }
};

template <int P, typename Model>
std::unique_ptr<FreeBlockCost> chunkCost(const Model& model, const Parameters<P>& parameters,
                                         const FreeLayout<P>& layout, const double* fields,
                                         const double* values, int count, FitControl* control) {
  if constexpr (AnalyticModel<Model>) {
    return std::make_unique<ChunkCost<P, Model>>(&model, &parameters, &layout, fields, values,
                                                 count, control);
  } else {
    using Chunk = AutomaticChunk<P, Model>;
    return std::make_unique<FreeOfAll<P>>(
        std::make_unique<ceres::AutoDiffCostFunction<Chunk, ceres::DYNAMIC, P>>(
            new Chunk{&model, &parameters, fields, values, count, control}, count),
        &layout);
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
  const double* x;  // the free block, in the layout's order
  const FreeLayout<P>* layout;
  const std::array<double, P>* lowerQ;
  const std::array<double, P>* upperQ;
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
    for (int a = 0; a < layout->count && fixAtBounds; ++a) {
      const int i = layout->index[a];
      const bool on = x[a] <= (*lowerQ)[i] + 1e-9 || x[a] >= (*upperQ)[i] - 1e-9;
      sitting[a] = on ? sitting[a] + 1 : 0;
      if (sitting[a] >= 3) boundReached = true;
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
  FreeLayout<P> layout;
  std::array<double, P>& q = layout.q;  // the start is q = 0
  std::array<double, P> lowerQ, upperQ;
  for (int i = 0; i < P; ++i) {
    lowerQ[i] = (parameters.lower[i] - parameters.origin[i]) / parameters.scale[i];
    upperQ[i] = (parameters.upper[i] - parameters.origin[i]) / parameters.scale[i];
    if (parameters.scale[i] < 0) std::swap(lowerQ[i], upperQ[i]);
  }
  std::array<bool, P> fixed = parameters.fixed;
  const int threads = threadsAsked > 0 ? threadsAsked : fitThreadsFor(work);

  // Rounds: each fits the parameters still free; one that sits on a bound at the end is fixed
  // there for the next.
  std::vector<std::unique_ptr<FreeBlockCost>> costs;
  for (int start = 0; start < n; start += kChunk) {
    const int count = std::min(kChunk, n - start);
    costs.push_back(chunkCost<P>(model, parameters, layout, fields.data() + start,
                                 values.data() + start, count, control));
  }
  // The free block and a chunk's Jacobian in it (a row of the free parameters a point).
  std::array<double, P> x{};
  const double* at[] = {x.data()};
  std::vector<double> residual(kChunk), jacobian(static_cast<size_t>(kChunk) * P);
  double* rows[] = {jacobian.data()};
  const auto freeThe = [&] {
    layout.count = 0;
    for (int i = 0; i < P; ++i)
      if (!fixed[i]) {
        layout.index[layout.count] = i;
        x[layout.count++] = q[i];
      }
    for (auto& cost : costs) cost->setFreeCount(layout.count);
  };
  const auto keepFree = [&] {
    for (int a = 0; a < layout.count; ++a) q[layout.index[a]] = x[a];
  };
  ceres::Solver::Summary summary;
  // A round ends early when a parameter sits on its bound; if it then wants to leave, the next
  // round runs to the minimum without that rule.
  bool stopOnBound = true;
  for (int round = 0; round <= P + 1; ++round) {
    freeThe();
    const int F = layout.count;
    if (F == 0) break;
    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    for (auto& cost : costs) problem.AddResidualBlock(cost.get(), nullptr, x.data());
    for (int a = 0; a < F; ++a) {
      const int i = layout.index[a];
      if (std::isfinite(lowerQ[i])) problem.SetParameterLowerBound(x.data(), a, lowerQ[i]);
      if (std::isfinite(upperQ[i])) problem.SetParameterUpperBound(x.data(), a, upperQ[i]);
    }

    Watch<P> watch;
    watch.x = x.data();
    watch.layout = &layout;
    watch.lowerQ = &lowerQ;
    watch.upperQ = &upperQ;
    watch.control = control;
    watch.points = n;
    watch.iterationsBefore = outcome.iterations;
    watch.fixAtBounds = parameters.fixAtBounds && stopOnBound;
    ceres::Solver::Options options;
    // Small dense problems: the normal equations by Cholesky, no column scaling (q is of order
    // one already); the projected line search that bounds bring along interpolates the cost
    // alone (a cubic would evaluate the Jacobian a second time at every step).
    options.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
    options.line_search_interpolation_type = ceres::QUADRATIC;
    options.jacobi_scaling = false;
    options.max_num_iterations = std::max(1, maxIterations - outcome.iterations);
    options.logging_type = ceres::SILENT;
    options.num_threads = threads;
    options.function_tolerance = 1e-10;
    options.parameter_tolerance = 1e-10;
    options.update_state_every_iteration = true;
    options.callbacks.push_back(&watch);
    ceres::Solve(options, &problem, &summary);
    keepFree();
    outcome.iterations += summary.iterations.empty() ? 0 : summary.iterations.back().iteration;
    if (control && control->stop.load()) {
      outcome.stopped = true;
      return outcome;
    }
    if (!summary.IsSolutionUsable()) return outcome;
    const auto onLower = [&](int i) {
      return std::isfinite(lowerQ[i]) &&
             q[i] <= lowerQ[i] + 1e-7 * std::max(1.0, upperQ[i] - lowerQ[i]);
    };
    const auto onUpper = [&](int i) {
      return std::isfinite(upperQ[i]) &&
             q[i] >= upperQ[i] - 1e-7 * std::max(1.0, upperQ[i] - lowerQ[i]);
    };
    bool anyOnBound = false;
    for (int a = 0; a < F && parameters.fixAtBounds; ++a)
      anyOnBound |= onLower(layout.index[a]) || onUpper(layout.index[a]);
    // The gradient of the squares in the scaled parameters: a parameter on a bound stays
    // there only where the squares would grow by leaving it (it did not just pass by).
    std::array<double, P> gradient{};
    if (anyOnBound) {
      for (auto& cost : costs) {
        if (!cost->Evaluate(at, residual.data(), rows)) break;
        for (int k = 0; k < cost->num_residuals(); ++k)
          for (int a = 0; a < F; ++a)
            gradient[a] += residual[k] * jacobian[static_cast<size_t>(k) * F + a];
      }
    }
    bool newlyAtBound = false;
    for (int a = 0; a < F && anyOnBound; ++a) {
      const int i = layout.index[a];
      if (onLower(i) && gradient[a] >= 0) {
        q[i] = lowerQ[i];
      } else if (onUpper(i) && gradient[a] <= 0) {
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
  freeThe();
  const int m = layout.count;
  const std::vector<int> free(layout.index.begin(), layout.index.begin() + m);
  // J^T J of the free parameters, summed chunk by chunk.
  Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(m, m);
  for (auto& cost : costs) {
    const int count = cost->num_residuals();
    if (m > 0 && !cost->Evaluate(at, residual.data(), rows)) {
      outcome.stopped = control && control->stop.load();
      return outcome;
    }
    const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>
        j(jacobian.data(), count, m);
    normal.selfadjointView<Eigen::Lower>().rankUpdate(j.transpose());
  }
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
      outcome.error[free[a]] =
          open[a] || largest == 0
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
    fit.baseline[k] =
        outcome.value[P - 2] + outcome.value[P - 1] * (points.fields[k] - points.middleField);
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
