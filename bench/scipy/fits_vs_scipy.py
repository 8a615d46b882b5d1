#!/usr/bin/python3
"""The benchmark's fits against scipy on the same machine in one run.

Runs the program's timing tool (tavi_fit_timing), which prints each case's spectrum, model,
start values and the time of the program's own fit from those starts; fits the same data from the
same starts with scipy.optimize.least_squares (Levenberg-Marquardt with an analytic Jacobian; the
trust-region reflective method with bounds where the fraction must stay within 0..1), and prints
both times, their ratio, and how far apart the two minima are. With --crossover it prints the
tool's table of threads against the size of a pattern.

    /usr/bin/python3 bench/scipy/fits_vs_scipy.py build/tavi_fit_timing

(the Debian python3, whose numpy and scipy tools/install-deps installs)
"""
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

SQRT3 = np.sqrt(3.0)
SQRT2PI = np.sqrt(2 * np.pi)


def gaussian(x, w):
    s = 0.5 * w
    u = x / s
    e = np.exp(-0.5 * u * u) / (SQRT2PI * s ** 3)
    return -x * e, -(1 - u * u) * e, -0.5 * x * e * (u * u - 3) / s


def lorentzian(x, w):
    g = w * SQRT3 / 2
    q = x * x + g * g
    f = 2 / (np.pi * q ** 3)
    return -2 * x * g / (np.pi * q * q), -g * (g * g - 3 * x * x) * f, -x * (x * x - 3 * g * g) * f * SQRT3 / 2


def shape(kind, x, w, eta):
    """Value, d/dx, d/dw, d/deta."""
    if kind == "lorentzian":
        v, dx, dw = lorentzian(x, w)
        return v, dx, dw, 0 * v
    if kind == "gaussian":
        v, dx, dw = gaussian(x, w)
        return v, dx, dw, 0 * v
    lv, ldx, ldw = lorentzian(x, w)
    gv, gdx, gdw = gaussian(x, w)
    return eta * lv + (1 - eta) * gv, eta * ldx + (1 - eta) * gdx, eta * ldw + (1 - eta) * gdw, lv - gv


def lines_problem(case):
    f = np.array(case["spectrum"]["fields"])
    y = np.array(case["spectrum"]["values"])
    mid = case["spectrum"]["middle"]
    kind = case["shape"]
    start = np.array(case["start"])
    n = (len(start) - 2) // 4
    free_eta = kind == "pseudoVoigt"
    # The free parameters: per line centre, width, area (and fraction), then offset and slope.
    index = []
    for k in range(n):
        index += [4 * k, 4 * k + 1, 4 * k + 2] + ([4 * k + 3] if free_eta else [])
    index += [4 * n, 4 * n + 1]
    index = np.array(index)

    def full(q):
        p = start.copy()
        p[index] = q
        return p

    def residual(q):
        p = full(q)
        model = p[4 * n] + p[4 * n + 1] * (f - mid)
        for k in range(n):
            c, w, a, eta = p[4 * k:4 * k + 4]
            model = model + a * shape(kind, f - c, w, eta)[0]
        return y - model

    def jacobian(q):
        p = full(q)
        columns = []
        for k in range(n):
            c, w, a, eta = p[4 * k:4 * k + 4]
            v, dx, dw, de = shape(kind, f - c, w, eta)
            columns += [a * dx, -a * dw, -v] + ([-a * de] if free_eta else [])
        columns += [-np.ones_like(f), -(f - mid)]
        return np.column_stack(columns)

    lower = np.full(len(index), -np.inf)
    upper = np.full(len(index), np.inf)
    if free_eta:
        for k in range(n):
            lower[4 * k + 3] = 0
            upper[4 * k + 3] = 1
    return residual, jacobian, start[index], (lower, upper), free_eta, full


def hyperfine_problem(case):
    f = np.array(case["spectrum"]["fields"])
    y = np.array(case["spectrum"]["values"])
    mid = case["spectrum"]["middle"]
    kind = case["shape"]
    start = np.array(case["start"])
    proj = np.array(case["pattern"]["projections"])  # lines x groups
    weights = np.array(case["pattern"]["weights"])
    groups = proj.shape[1]
    free_eta = kind == "pseudoVoigt"
    index = np.array([0, 1, 2] + ([3] if free_eta else []) + list(range(4, 4 + groups + 2)))

    def full(q):
        p = start.copy()
        p[index] = q
        return p

    def parts(p):
        x = f[:, None] - p[0] + (proj @ p[4:4 + groups])[None, :]
        return shape(kind, x, p[1], p[3])

    def residual(q):
        p = full(q)
        v = parts(p)[0] @ weights
        return y - (p[4 + groups] + p[5 + groups] * (f - mid) + p[2] * v)

    def jacobian(q):
        p = full(q)
        v, dx, dw, de = parts(p)
        a = p[2]
        columns = [a * (dx @ weights), -a * (dw @ weights), -(v @ weights)]
        if free_eta:
            columns.append(-a * (de @ weights))
        for k in range(groups):
            columns.append(-a * ((dx * proj[:, k][None, :]) @ weights))
        columns += [-np.ones_like(f), -(f - mid)]
        return np.column_stack(columns)

    lower = np.full(len(index), -np.inf)
    upper = np.full(len(index), np.inf)
    if free_eta:
        lower[3], upper[3] = 0, 1
    return residual, jacobian, start[index], (lower, upper), free_eta, full


def scipy_fit(case, runs, method):
    make = lines_problem if case["kind"] == "lines" else hyperfine_problem
    residual, jacobian, q0, bounds, bounded, full = make(case)
    options = dict(jac=jacobian, x_scale="jac", ftol=1e-10, xtol=1e-10, gtol=1e-10, method=method)
    if method == "trf":
        options["bounds"] = bounds
    times, result = [], None
    for _ in range(runs):
        t0 = time.perf_counter()
        result = least_squares(residual, q0, **options)
        times.append(time.perf_counter() - t0)
    rms = float(np.sqrt(np.mean(result.fun ** 2)))
    return statistics.median(times), rms, result.nfev


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else "build/tavi_fit_timing"
    if "--crossover" in sys.argv:
        rows = json.loads(subprocess.run([tool, "--crossover"], check=True, capture_output=True,
                                         text=True).stdout)
        print(f"{'lines':>6} {'points':>6} {'1 thread':>10} {'by size':>10} {'all CPUs':>10}   (ms)")
        for r in rows:
            print(f"{r['lines']:>6} {r['points']:>6} {1e3 * r['oneThread']:>10.1f} "
                  f"{1e3 * r['chosen']:>10.1f} {1e3 * r['allCpus']:>10.1f}")
        return
    print(f"CPUs {os.cpu_count()}, load {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f} "
          f"{os.getloadavg()[2]:.1f} before the run")
    cases = json.loads(subprocess.run([tool], check=True, capture_output=True, text=True).stdout)
    # Levenberg-Marquardt (no bounds) for every fit; for a free fraction also the trust-region
    # reflective method with the fraction's bounds 0..1, which a minimum at a bound needs. The
    # ratio is against the faster of scipy's fits that reached the program's minimum.
    print(f"{'fit':<46} {'tavi':>7} {'it':>3} {'lm':>7} {'nfev':>4} {'trf':>7} {'ratio':>6}"
          f"  {'RMS tavi':>8} {'RMS lm':>8} {'RMS trf':>8}   (ms)")
    for case in cases:
        runs = 21 if case["points"] <= 1024 else 9
        lm, lm_rms, lm_nfev = scipy_fit(case, runs, "lm")
        trf, trf_rms = float("nan"), float("nan")
        if case["shape"] == "pseudoVoigt":
            trf, trf_rms, _ = scipy_fit(case, runs, "trf")
        same = [t for t, r in ((lm, lm_rms), (trf, trf_rms))
                if r == r and abs(r - case["rms"]) <= 1e-6 * case["rms"] + 1e-9]
        best = min(same) if same else float("nan")
        ratio = case["seconds"] / best
        print(f"{case['name']:<46} {1e3 * case['seconds']:>7.2f} {case['iterations']:>3} {1e3 * lm:>7.2f} "
              f"{lm_nfev:>4} {1e3 * trf:>7.2f} {ratio:>6.2f}  {case['rms']:>8.4f} {lm_rms:>8.4f} {trf_rms:>8.4f}")
    print(f"load {os.getloadavg()[0]:.1f} after the run; ratio = tavi / scipy (below 1: tavi faster)")


if __name__ == "__main__":
    main()
