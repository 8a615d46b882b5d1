#!/usr/bin/python3
"""Averaging a kept-scans file: tavi's reader (tavi.read, the converter's own) against numpy's
loadtxt and mean, each in a process of its own, in seconds (best of three) and peak memory.

    PYTHONPATH=build/python bench/kept_scans_read_bench.py [MEGABYTES]

The file (about 55 MB by default: rows of 1,024 points) is made in a temporary folder.
"""

import os
import pathlib
import subprocess
import sys
import tempfile

import numpy as np

POINTS = 1024
HEADER = """# TAVI kept scans,1
# run start,2026-12-23 10:00:00.000
# array,5
# scan mode,Fast scan
# values,converter codes minus 2048
# points,{points}
# scans,{scans}
# user,Ada
# field center (G),3400
# field sweep (G),100
"""

TIMED = {
    "tavi": "import tavi; s = tavi.read(PATH)",
    "numpy": "import numpy as np; v = np.loadtxt(PATH, delimiter=',', skiprows=SKIP, usecols=range(2, 2 + POINTS)).mean(axis=0)",
}


def make(path, megabytes):
    rng = np.random.default_rng(3)
    row_bytes = POINTS * 5
    scans = max(1, int(megabytes * 1e6 / row_bytes))
    with open(path, "w", newline="") as f:
        f.write(HEADER.format(points=POINTS, scans=scans).replace("\n", "\r\n"))
        f.write("scan,start," + ",".join(map(str, range(POINTS))) + "\r\n")
        base = np.round(1500 * np.sin(np.arange(POINTS) / 40)).astype(int)
        for k in range(scans):
            values = base + rng.integers(-200, 200, POINTS)
            f.write(f"{k},2026-12-23 10:00:{k % 60:02d}.000," + ",".join(map(str, values)) + "\r\n")
    return HEADER.count("\n") + 1


def run(kind, path, skip):
    code = (f"import time, resource; PATH = {str(path)!r}; SKIP = {skip}; POINTS = {POINTS}\n"
            f"t = time.perf_counter()\n{TIMED[kind]}\n"
            "print(time.perf_counter() - t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), int(out[1]) / 1024


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 55
    with tempfile.TemporaryDirectory() as d:
        path = pathlib.Path(d) / "RUN.scans.csv"
        skip = make(path, megabytes)
        print(f"{path.stat().st_size / 1e6:.1f} MB, {POINTS} points a row; {len(os.sched_getaffinity(0))} CPUs, "
              f"load {os.getloadavg()}")
        for kind in TIMED:
            runs = [run(kind, path, skip) for _ in range(3)]
            best = min(t for t, _ in runs)
            print(f"{kind:6s} {best:.3f} s (best of 3), peak {max(m for _, m in runs):.0f} MiB")


if __name__ == "__main__":
    main()
