#!/usr/bin/python3
"""tavi-batch's speed: a recipe of read, baseline, double integral and a 3-line fit over 1,000
spectra of 1,024 points, in files a second on every CPU and on one, against the same steps in
numpy and scipy in one process.

    PYTHONPATH=build/python bench/batch_bench.py build [COUNT]

Prints the machine's CPUs and load with the figures; the spectra are made in a temporary folder.
"""

import csv
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import curve_fit

import tavi

POINTS = 1024
CENTRE, SWEEP = 3400.0, 100.0
LINES = [(3380.0, 2.0, 3.0e5), (3400.0, 2.5, 4.0e5), (3420.0, 2.0, 3.0e5)]
RECIPE = """
[[steps]]
op = "baseline"
end_points = 20

[[steps]]
op = "double_integral"
end_points = 20

[[steps]]
op = "fit_lines"
lines = 3
shape = "lorentzian"
"""


# The same recipe with the lines' places as the fit's starts, as the numpy/scipy side is given them
# (the recipe above lets the fit find its starts from the data, trying each set of them as the
# menu does).
STARTS = RECIPE + "starts = [" + ", ".join(
    f"{{ centre = {c}, width = {w}, area = {a} }}" for c, w, a in
    [(3380.0, 2.0, 3.0e5), (3400.0, 2.5, 4.0e5), (3420.0, 2.0, 3.0e5)]) + "]\n"


def lorentzian(field, centre, width, area):
    g = width * np.sqrt(3) / 2
    x = field - centre
    return area * (-2 * x * g / (np.pi * (x * x + g * g) ** 2))


def model(field, *p):
    out = p[9] + p[10] * (field - CENTRE)
    for k in range(3):
        out = out + lorentzian(field, *p[3 * k:3 * k + 3])
    return out


FIELD = CENTRE - SWEEP / 2 + SWEEP * np.arange(POINTS) / (POINTS - 1)


def make(folder, count):
    rng = np.random.default_rng(7)
    header = {"field_center": CENTRE, "field_sweep": SWEEP, "frequency": 9.5, "receiver_gain": 1e4,
              "modulation_amplitude": 1.0, "power": 2.0}
    paths = []
    for k in range(count):
        shift = rng.uniform(-2, 2)
        values = 100 + 0.3 * (FIELD - CENTRE) + rng.normal(0, 20, POINTS)
        for c, w, a in LINES:
            values = values + lorentzian(FIELD, c + shift, w, a)
        path = folder / f"S{k:04d}.CSV"
        tavi.write(tavi.Spectrum(np.round(values), header), str(path))
        paths.append(path)
    return paths


def numpy_scipy(paths):
    """The same steps by hand: the values read, the straight line through the end averages taken
    off, the two running integrals, scipy's fit of the three lines from the placed starts."""
    start = [v for line in LINES for v in line] + [0, 0]
    for path in paths:
        with open(path) as f:
            skip = 1 + next(i for i, line in enumerate(f) if not line.startswith("#"))
        values = np.loadtxt(path, delimiter=",", skiprows=skip, usecols=3)
        n = 20
        left, right = values[:n].mean(), values[-n:].mean()
        flat = values - (left + (right - left) * np.arange(POINTS) / (POINTS - 1))
        first = np.cumsum(flat)
        first -= first[:n].mean() + (first[-n:].mean() - first[:n].mean()) * np.arange(POINTS) / (POINTS - 1)
        double = np.cumsum(first)[-1] * (SWEEP / (POINTS - 1)) ** 2
        curve_fit(model, FIELD, flat, p0=start)
        assert np.isfinite(double)


def batch(build, folder, paths, jobs, out, text=RECIPE):
    recipe = folder / "recipe.toml"
    recipe.write_text(text)
    started = time.monotonic()
    done = subprocess.run([str(build / "tavi-batch"), "--jobs", str(jobs), "--picture", "none", "--out", str(out),
                           str(recipe), *map(str, paths)], capture_output=True, text=True)
    elapsed = time.monotonic() - started
    with open(out / "results.csv") as f:
        failed = sum(row["status"] != "ok" for row in csv.DictReader(f))
    return elapsed, failed, done.returncode


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    cpus = len(os.sched_getaffinity(0))
    print(f"{count} spectra of {POINTS} points; {cpus} CPUs; load before: {os.getloadavg()}")
    with tempfile.TemporaryDirectory() as d:
        folder = pathlib.Path(d)
        paths = make(folder, count)
        for jobs in (cpus, 1):
            elapsed, failed, status = batch(build, folder, paths, jobs, folder / f"out{jobs}")
            print(f"tavi-batch --jobs {jobs}: {elapsed:.2f} s, {count / elapsed:.1f} files/s, "
                  f"{failed} failed (status {status}); load {os.getloadavg()}")
        for jobs in (cpus, 1):
            elapsed, failed, status = batch(build, folder, paths, jobs, folder / f"starts{jobs}", STARTS)
            print(f"tavi-batch --jobs {jobs}, the starts given: {elapsed:.2f} s, {count / elapsed:.1f} files/s, "
                  f"{failed} failed (status {status}); load {os.getloadavg()}")
        started = time.monotonic()
        numpy_scipy(paths)
        elapsed = time.monotonic() - started
        print(f"numpy/scipy, one process: {elapsed:.2f} s, {count / elapsed:.1f} files/s; load {os.getloadavg()}")


if __name__ == "__main__":
    main()
