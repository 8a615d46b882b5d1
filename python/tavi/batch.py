"""tavi-batch RECIPE FILES...: one recipe of the program's operations, fits and counts applied
to every file, each file on its own, in parallel over the CPUs; a CSV table with a row a file,
a picture a file and an HTML report. A file that cannot be read or measured is a row with its
reason. The recipe's schema is in the manual page tavi-batch(1) and the README."""

import argparse
import concurrent.futures
import csv
import html
import math
import os
import pathlib
import sys
import time
import tomllib

import tavi

RESULTS = "results.csv"
REPORT = "report.html"

USAGE = ("tavi-batch [--out DIR] [--jobs N] [--shard K/N] [--picture svg|png|none]\n"
         "                  RECIPE FILES...\n       tavi-batch --help | --version")
OPTIONS = {"--out", "--jobs", "--shard", "--picture", "--help", "--version"}


class RecipeError(Exception):
    """A recipe that cannot be run: the message names the step and the key."""


# ---- The recipe ------------------------------------------------------------------------------

# Each step: the keys it takes (with their types) and the keys it must have.
STEPS = {
    "baseline": ({"end_points": int, "first": int, "last": int}, {"end_points"}),
    "smooth": ({"points": (int, float), "first": int, "last": int}, {"points"}),
    "integrate": ({"first": int, "last": int}, set()),
    "double_integral": ({"end_points": int, "first": int, "last": int}, {"end_points"}),
    "peaks": ({"first": int, "last": int}, set()),
    "signal_to_noise": ({"first": int, "last": int, "noise_first": int, "noise_last": int}, set()),
    "fit_lines": ({"lines": int, "shape": str, "starts": list, "first": int, "last": int,
                   "max_iterations": int}, set()),
    "fit_hyperfine": ({"groups": list, "shape": str, "centre": (int, float), "width": (int, float),
                       "fraction": (int, float), "first": int, "last": int, "max_iterations": int}, {"groups"}),
    "spin_count": ({"standard": str, "standard_spins": (int, float), "calibration": (int, float, str),
                    "q": (int, float), "temperature": (int, float),
                    "end_points": int, "first": int, "last": int, "spin": (int, float),
                    "standard_spin": (int, float), "temperature_ratio": (int, float),
                    "q_ratio": (int, float), "volume": (int, float),
                    "reference": dict}, {"end_points"}),
    "write": ({"format": str}, {"format"}),
}
WRITE_FORMATS = {"csv": ".CSV", "dsc": ".DSC", "fls": ".FLS"}
# A series over the files: its kind, and where each file's quantity comes from.
SERIES_KEYS = {"kind", "measure", "end_points", "first", "last", "temperatures"}
SERIES_QUANTITIES = {"power": "its header's power", "modulation": "its header's modulation amplitude",
                     "kinetics": "its header's date and time", "temperature": "the recipe's temperatures"}
SERIES = "series.csv"
REFERENCE_KEYS = {"receiver_gain", "modulation_amplitude", "power", "g", "spin"}


class Recipe:
    """A recipe read and checked: how to read each file, the range, and the steps in order."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        try:
            with open(path, "rb") as f:
                text = tomllib.load(f)
        except OSError as e:
            raise RecipeError(f"{path}: {e.strerror}") from None
        except tomllib.TOMLDecodeError as e:
            raise RecipeError(f"{path}: {e}") from None
        unknown = set(text) - {"read", "range", "steps", "series"}
        if unknown:
            raise RecipeError(f"{path}: unknown table or key {sorted(unknown)[0]!r} (read, range, steps, series)")
        self.series = text.get("series")
        if self.series is not None:
            self.check_series()
        read = text.get("read", {})
        self.scans = read.get("scans")
        self.block = read.get("block")
        if set(read) - {"scans", "block"}:
            raise RecipeError(f"{path}: [read] takes scans and block")
        if self.scans is not None and not isinstance(self.scans, str):
            raise RecipeError(f"{path}: [read] scans is a text such as \"0-9,12\"")
        if self.block is not None and not isinstance(self.block, int):
            raise RecipeError(f"{path}: [read] block is a whole number")
        self.range = text.get("range", {})
        if set(self.range) - {"first", "last"} or not all(isinstance(v, int) for v in self.range.values()):
            raise RecipeError(f"{path}: [range] takes first and last, point indices")
        self.steps = text.get("steps", [])
        if not isinstance(self.steps, list) or not self.steps:
            raise RecipeError(f"{path}: no [[steps]]")
        for k, step in enumerate(self.steps, 1):
            self.check(k, step)
        self.standards = {}

    def check(self, k, step):
        where = f"{self.path}: step {k}"
        op = step.get("op")
        if op not in STEPS:
            raise RecipeError(f"{where}: op is one of {', '.join(STEPS)}, not {op!r}")
        keys, required = STEPS[op]
        for key, value in step.items():
            if key == "op":
                continue
            if key not in keys:
                raise RecipeError(f"{where} ({op}): unknown key {key!r}")
            if not isinstance(value, keys[key]) or isinstance(value, bool):
                raise RecipeError(f"{where} ({op}): {key} has the wrong type")
        missing = required - set(step)
        if missing:
            raise RecipeError(f"{where} ({op}): {sorted(missing)[0]} is missing")
        if op == "spin_count":
            against = {"standard", "calibration"} & set(step)
            if len(against) != 1:
                raise RecipeError(f"{where} (spin_count): give a standard file or a calibration, one of them")
            if "standard" in step and "standard_spins" not in step:
                raise RecipeError(f"{where} (spin_count): standard_spins is missing")
            if isinstance(step.get("calibration"), str):
                extra = set(step) & {"reference", "temperature_ratio", "q_ratio", "standard_spin"}
                if extra:
                    raise RecipeError(f"{where} (spin_count): a calibration file takes q, temperature, spin and "
                                      f"volume, not {sorted(extra)[0]}")
                try:  # read whole now, so that a wrong file stops the recipe before any spectrum
                    tavi.read_calibration(self.relative(step["calibration"]))
                except tavi.TaviError as e:
                    raise RecipeError(f"{where} (spin_count): {e}") from None
            elif {"q", "temperature"} & set(step):
                raise RecipeError(f"{where} (spin_count): q and temperature go with a calibration file or a "
                                  "standard's ratios (q_ratio, temperature_ratio)")
            if set(step.get("reference", {})) - REFERENCE_KEYS:
                raise RecipeError(f"{where} (spin_count): reference takes {', '.join(sorted(REFERENCE_KEYS))}")
        if op == "write" and step["format"] not in WRITE_FORMATS:
            raise RecipeError(f"{where} (write): format is csv, dsc or fls")
        if op == "fit_lines" and "starts" in step:
            if len(step["starts"]) != step.get("lines", 1) or not all(
                    isinstance(s, dict) and {"centre", "width", "area"} <= set(s) for s in step["starts"]):
                raise RecipeError(f"{where} (fit_lines): starts is one table a line with centre, width and area")

    def check_series(self):
        where = f"{self.path}: [series]"
        series = self.series
        if not isinstance(series, dict) or set(series) - SERIES_KEYS:
            raise RecipeError(f"{where} takes {', '.join(sorted(SERIES_KEYS))}")
        if series.get("kind") not in SERIES_QUANTITIES:
            raise RecipeError(f"{where}: kind is power, modulation, kinetics or temperature")
        if series.get("measure", "double integral") not in ("double integral", "peak to peak"):
            raise RecipeError(f"{where}: measure is \"double integral\" or \"peak to peak\"")
        if series["kind"] == "temperature" and not isinstance(series.get("temperatures"), dict):
            raise RecipeError(f"{where}: a temperature series takes temperatures, a table of file name = K")
        if not isinstance(series.get("end_points", 10), int):
            raise RecipeError(f"{where}: end_points is a whole number")

    def relative(self, name):
        """A file the recipe names, relative to the recipe's folder."""
        return str(self.path.parent / name)

    def standard_path(self, step):
        return self.relative(step["standard"])

    def columns(self):
        """The table's columns: the file, its outcome, then each step's figures."""
        columns = ["file", "status", "reason"]
        for k, step in enumerate(self.steps, 1):
            columns += [f"{k}_{name}" for name in figure_names(step)]
        return columns + ["picture", "written"]


# What every fit's row ends with: the residual, the noise the verdict judged it by, and the verdict.
VERDICT_COLUMNS = ["residual_rms", "points", "noise", "reduced_chi_square", "verdict"]


def verdict_figures(fit):
    return [fit.residual_rms, fit.points, fit.verdict.noise, fit.verdict.reduced_chi_square, fit.verdict.line]


def estimate(name):
    return [name, f"{name}_error"]


def figure_names(step):
    """The figures a step puts in the table, without their step number."""
    op = step["op"]
    if op == "integrate":
        return ["integral_factor"]
    if op == "double_integral":
        return ["double_integral", "double_integral_unit"]
    if op == "peaks":
        return ["maximum", "maximum_at", "minimum", "minimum_at"]
    if op == "signal_to_noise":
        return ["signal", "noise", "signal_to_noise"]
    if op == "fit_lines":
        names = []
        for line in range(1, step.get("lines", 1) + 1):
            for figure in ("centre_G", "g", "width_G", "area", "fraction"):
                names += estimate(f"line{line}_{figure}")
        return names + estimate("baseline_offset") + estimate("baseline_slope") + VERDICT_COLUMNS
    if op == "fit_hyperfine":
        names = []
        for group in range(1, len(step["groups"]) + 1):
            names += estimate(f"a{group}_G") + estimate(f"a{group}_MHz")
        for figure in ("centre_G", "g", "width_G", "area", "fraction"):
            names += estimate(figure)
        return names + estimate("baseline_offset") + estimate("baseline_slope") + VERDICT_COLUMNS
    if op == "spin_count":
        if isinstance(step.get("calibration"), str):  # the quantitation's chain: figures with errors
            return estimate("spins") + estimate("concentration_umol_per_L") + ["double_integral"]
        return ["spins", "concentration_umol_per_L", "double_integral"]
    return []


# ---- One file --------------------------------------------------------------------------------

def ranged(recipe, step, **more):
    """The step's range, else the recipe's."""
    out = {key: step.get(key, recipe.range.get(key)) for key in ("first", "last")}
    out.update(more)
    return out


def pairs(est):
    return [est.value, est.error]


def conditions(spectrum):
    h = spectrum.header
    g = h["frequency"] * 714.4773 / h["field_center"] if h["field_center"] else 0
    return h["receiver_gain"], h["modulation_amplitude"], h["power"], g


def calibrated_spins(recipe, step, spectrum):
    """Spins from a calibration: spins per count x G^2 of double integral at the reference's
    conditions (by default the file's own), taken to the file's conditions as a standard's are."""
    d = tavi.double_integral(spectrum, step["end_points"], **ranged(recipe, step))
    gain, modulation, power, g = conditions(spectrum)
    if not (gain and modulation and power and g):
        raise tavi.TaviError("the header lacks the gain, modulation amplitude, power or field axis a count needs")
    ref = step.get("reference", {})
    spin = step.get("spin", 0.5)
    ref_spin = ref.get("spin", 0.5)
    factor = ((ref.get("receiver_gain", gain) / gain) * (ref.get("modulation_amplitude", modulation) / modulation)
              * math.sqrt(ref.get("power", power) / power) * (ref.get("g", g) / g)
              * (ref_spin * (ref_spin + 1) / (spin * (spin + 1))) * step.get("temperature_ratio", 1.0)
              / step.get("q_ratio", 1.0))
    spins = step["calibration"] * d.value * factor
    volume = step.get("volume")
    concentration = spins / 6.02214076e23 / (volume * 1e-6) * 1e6 if volume else ""
    return [spins, concentration, d.value]


def run_step(recipe, step, spectrum, fit_curve):
    """The step's figures, and the spectrum that goes on to the next step."""
    op = step["op"]
    r = ranged(recipe, step)
    if op == "baseline":
        return [], tavi.baseline(spectrum, step["end_points"], **r)
    if op == "smooth":
        return [], tavi.smooth(spectrum, step["points"], **r)
    if op == "integrate":
        integral, factor = tavi.integrate(spectrum, **r)
        return [factor], integral
    if op == "double_integral":
        d = tavi.double_integral(spectrum, step["end_points"], **r)
        return [d.value, d.unit], spectrum
    if op == "peaks":
        p = tavi.peaks(spectrum, **r)
        return [p.maximum, p.maximum_at, p.minimum, p.minimum_at], spectrum
    if op == "signal_to_noise":
        sn = tavi.signal_to_noise(spectrum, **r, noise_first=step.get("noise_first"),
                                  noise_last=step.get("noise_last"))
        return [sn.signal, sn.noise, sn.ratio], spectrum
    if op == "fit_lines":
        fit = tavi.fit_lines(spectrum, step.get("lines", 1), step.get("shape", "pseudo-voigt"),
                             step.get("starts"), max_iterations=step.get("max_iterations", 200), **r)
        row = []
        for line in fit.lines:
            for e in (line.centre, line.g, line.width, line.area, line.fraction):
                row += pairs(e)
        fit_curve[:] = [fit.curve, r["first"] or 0]
        return row + pairs(fit.baseline.offset) + pairs(fit.baseline.slope) + verdict_figures(fit), spectrum
    if op == "fit_hyperfine":
        fit = tavi.fit_hyperfine(spectrum, [tuple(g) for g in step["groups"]], step.get("shape", "pseudo-voigt"),
                                 step.get("centre", 0.0), step.get("width", 0.0), step.get("fraction", 0.5),
                                 max_iterations=step.get("max_iterations", 200), **r)
        row = []
        for c in fit.couplings:
            row += pairs(c.gauss) + pairs(c.megahertz)
        for e in (fit.centre, fit.g, fit.width, fit.area, fit.fraction):
            row += pairs(e)
        fit_curve[:] = [fit.curve, r["first"] or 0]
        return row + pairs(fit.baseline.offset) + pairs(fit.baseline.slope) + verdict_figures(fit), spectrum
    if op == "spin_count":
        if isinstance(step.get("calibration"), str):
            c = tavi.quantify(spectrum, calibration=recipe.relative(step["calibration"]),
                              end_points=step["end_points"], **r, q=step.get("q"), temperature=step.get("temperature"),
                              spin=step.get("spin"), volume=step.get("volume"))
            concentration = pairs(c.concentration) if c.concentration is not None else ["", ""]
            return pairs(c.spins) + concentration + [c.double_integral], spectrum
        if "calibration" in step:
            return calibrated_spins(recipe, step, spectrum), spectrum
        standard = recipe.standards.get(step["standard"])
        if standard is None:
            standard = recipe.standards[step["standard"]] = tavi.read(recipe.standard_path(step))
        c = tavi.spin_count(spectrum, standard, step["standard_spins"], step["end_points"], **r,
                            spin=step.get("spin", 0.5), standard_spin=step.get("standard_spin", 0.5),
                            temperature_ratio=step.get("temperature_ratio", 1.0), q_ratio=step.get("q_ratio", 1.0),
                            volume=step.get("volume"))
        return [c.spins, "" if c.concentration is None else c.concentration, c.sample_value_integral], spectrum
    raise AssertionError(op)


def output_name(path, taken):
    """A name for the file's outputs in the output folder: its own, made unique."""
    stem = pathlib.Path(path).name.split(".")[0] or "spectrum"
    stem = "".join(c if c.isalnum() or c in "-_" else "_" for c in stem)
    name, k = stem, 2
    while name in taken:
        name, k = f"{stem}-{k}", k + 1
    taken.add(name)
    return name


def process(recipe, path, name, out, picture):
    """The row of one file: every figure, or the reason it stopped."""
    row = {"file": path, "status": "ok", "reason": "", "picture": "", "written": ""}
    written = []
    k = 0
    try:
        spectrum = tavi.read(path, recipe.scans)
        if recipe.block is not None:
            try:
                spectrum = spectrum.block(recipe.block)
            except IndexError as e:
                raise tavi.TaviError(f"{path}: {e}") from None
        fit_curve = []
        for k, step in enumerate(recipe.steps, 1):
            if step["op"] == "write":
                target = out / (name + WRITE_FORMATS[step["format"]])
                tavi.write(spectrum, str(target))
                written.append(target.name)
                continue
            figures, spectrum = run_step(recipe, step, spectrum, fit_curve)
            row.update(zip([f"{k}_{n}" for n in figure_names(step)], figures))
        k = 0
        if picture != "none":
            target = out / f"{name}.{picture}"
            tavi.picture(spectrum, str(target), *fit_curve)
            row["picture"] = target.name
    except (tavi.TaviError, ValueError, OSError) as e:
        row["status"] = "failed"
        row["reason"] = (f"step {k} ({recipe.steps[k - 1]['op']}): " if k else "") + str(e)
    row["written"] = " ".join(written)
    return row


def header_seconds(header):
    """Seconds of a header's date (mm-dd-yyyy) and time (hh:mm:ss), as the acquisition writes them."""
    import datetime
    try:
        stamp = datetime.datetime.strptime(f"{header['date']} {header['time']}", "%m-%d-%Y %H:%M:%S")
    except ValueError:
        raise tavi.TaviError("the header has no date and time for a kinetics series") from None
    return stamp.replace(tzinfo=datetime.timezone.utc).timestamp()


def fit_series(recipe, files, rows, out):
    """The recipe's series over the files that went through: each read and measured by the menu's
    own code, fitted by its kind's law(s); the series' CSV in the output folder. The summary, or
    the reason there is none."""
    series = recipe.series
    kind = series["kind"]
    (out / SERIES).unlink(missing_ok=True)  # an earlier run's
    spectra, quantities = [], []
    for f, row in zip(files, rows):
        if row["status"] != "ok":
            continue
        s = tavi.read(f, recipe.scans)
        if recipe.block is not None:
            s = s.block(recipe.block)
        if kind == "kinetics":
            quantities.append(header_seconds(s.header))
        elif kind == "temperature":
            name = os.path.basename(f)
            if name not in series["temperatures"]:
                raise tavi.TaviError(f"no temperature for {name} in [series] temperatures")
            quantities.append(float(series["temperatures"][name]))
        spectra.append(s)
    fit = tavi.fit_series(spectra, kind, quantities or None, series.get("measure", "double integral"),
                          series.get("end_points", 10), series.get("first", recipe.range.get("first")),
                          series.get("last", recipe.range.get("last")))
    (out / SERIES).write_text(fit.csv, encoding="utf-8")
    best = fit.models[0]
    figures = ", ".join(f"{f.name} = {f.estimate.value:.6g} +- {f.estimate.error:.2g} {f.unit}".rstrip()
                        for f in best.figures + fit.derived)
    return f"{best.name} of {len(spectra)} spectra: {figures}; {best.verdict}"


# ---- The batch -------------------------------------------------------------------------------

def shard_of(text):
    try:
        k, n = (int(x) for x in text.split("/"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"--shard wants K/N, such as 2/8, not {text}") from None
    if not 1 <= k <= n:
        raise argparse.ArgumentTypeError(f"--shard wants 1 <= K <= N, not {text}")
    return k, n


def jobs_of(text):
    try:
        n = int(text)
    except ValueError:
        n = 0
    if n < 1:
        raise argparse.ArgumentTypeError(f"--jobs wants a whole number from 1, not {text}")
    return n


class Parser(argparse.ArgumentParser):
    def error(self, message):
        self.exit(2, f"tavi-batch: {message}; see 'tavi-batch --help'\n")


def arguments(argv):
    # Unknown options named as the other programs name them, before argparse's own checks.
    for arg in argv:
        if arg == "--":
            break
        if arg.startswith("-") and arg != "-" and arg.split("=", 1)[0] not in OPTIONS:
            Parser(prog="tavi-batch").error(f"unknown option {arg}")
    if not {"--help", "--version"} & set(argv) and len([a for a in argv if not a.startswith("-")]) < 2:
        Parser(prog="tavi-batch").error("give a recipe and at least one file")
    p = Parser(prog="tavi-batch", usage=USAGE, add_help=False,
               description="Applies a recipe of the program's operations, fits and counts to every file.")
    p.add_argument("recipe", metavar="RECIPE", help=argparse.SUPPRESS)
    p.add_argument("files", metavar="FILES", nargs="+", help=argparse.SUPPRESS)
    p.add_argument("--out", metavar="DIR", default="tavi-batch",
                   help="where the table, pictures, report and written files go (default ./tavi-batch)")
    p.add_argument("--jobs", metavar="N", type=jobs_of, default=None,
                   help="files at once (default: the CPUs the process may use)")
    p.add_argument("--shard", metavar="K/N", type=shard_of, default=(1, 1),
                   help="only the K-th of N equal shares of the files, by name")
    p.add_argument("--picture", choices=["svg", "png", "none"], default="svg", metavar="svg|png|none",
                   help="the picture of each file: svg (default), png or none")
    p.add_argument("--help", action="help", help="this help, and nothing is run")
    p.add_argument("--version", action="version", version=tavi._tavi.version_line("tavi-batch"),
                   help="the program's name and version")
    return p.parse_args(argv)


# The second file of a pair, read through the first: given both, the pair is one spectrum.
SECOND_OF_PAIR = {".dta": ".dsc", ".spc": ".par"}


def spectra_of(files):
    """The files in name order, each once, a pair's second file left out when its first is given."""
    given = sorted(set(files))
    lower = {f.lower() for f in given}
    out = []
    for f in given:
        stem, ext = os.path.splitext(f)
        first = SECOND_OF_PAIR.get(ext.lower())
        if first and (stem + first).lower() in lower:
            continue
        out.append(f)
    return out


def shard(spectra, names, k, n):
    """The K-th of N shares: every N-th spectrum from the K-th, in name order, so that the N shares
    of the same files are disjoint and cover them whatever order the files were given in."""
    return spectra[k - 1::n], names[k - 1::n]


def clock(seconds):
    seconds = int(seconds + 0.5)
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


class Progress:
    """Files done, failed and the time left, on one line of a terminal."""

    def __init__(self, total, stream):
        self.total, self.stream = total, stream
        self.shown = stream.isatty()
        self.start = time.monotonic()
        self.done = self.failed = 0

    def count(self, row):
        self.done += 1
        self.failed += row["status"] != "ok"
        if not self.shown:
            return
        elapsed = time.monotonic() - self.start
        left = elapsed / self.done * (self.total - self.done)
        self.stream.write(f"\r{self.done}/{self.total} files, {self.failed} failed, {clock(left)} left ")
        self.stream.flush()

    def end(self):
        if self.shown:
            self.stream.write("\n")


def report(out, recipe, rows, columns, elapsed, series=None):
    """The HTML page of the batch: a row a file, its figures, its picture or its reason."""
    e = html.escape
    failed = sum(r["status"] != "ok" for r in rows)
    head = "".join(f"<th>{e(c)}</th>" for c in columns if c != "picture")
    lines = []
    for r in rows:
        cells = "".join(f"<td>{e(str(r.get(c, '')))}</td>" for c in columns if c != "picture")
        picture = (f'<td><a href="{e(r["picture"])}"><img src="{e(r["picture"])}" alt="{e(r["file"])}" '
                   'width="330"></a></td>') if r.get("picture") else "<td></td>"
        lines.append(f'<tr class="{e(r["status"])}">{cells}{picture}</tr>')
    series_line = ""
    if series:
        link = f' (<a href="{SERIES}">{SERIES}</a>)' if (out / SERIES).exists() else ""
        series_line = f"<p>Series: {e(series)}{link}</p>"
    page = f"""<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>tavi-batch: {e(recipe.path.name)}</title>
<style>body{{font-family:sans-serif}} table{{border-collapse:collapse}} td,th{{border:1px solid #999;padding:2px 4px;font-size:small}} tr.failed{{background:#fdd}}</style>
</head>
<body>
<h1>{e(recipe.path.name)}</h1>
<p>{len(rows)} files, {failed} failed, in {elapsed:.1f} s. The figures are in <a href="{RESULTS}">{RESULTS}</a>.</p>
{series_line}
<table>
<tr>{head}<th>picture</th></tr>
{chr(10).join(lines)}
</table>
</body>
</html>
"""
    (out / REPORT).write_text(page, encoding="utf-8")


def cell(value):
    """A figure as text: numbers the shortest way that reads back the same."""
    if isinstance(value, float):
        return repr(value)
    return str(value)


def main(argv=None):
    a = arguments(sys.argv[1:] if argv is None else argv)
    try:
        recipe = Recipe(a.recipe)
    except RecipeError as e:
        print(f"tavi-batch: {e}", file=sys.stderr)
        return 2
    out = pathlib.Path(a.out)
    try:
        out.mkdir(parents=True, exist_ok=True)
    except OSError as e:
        print(f"tavi-batch: {out}: {e.strerror}", file=sys.stderr)
        return 2
    # The outputs' names come from all the files, so that every share names a file alike.
    spectra = spectra_of(a.files)
    taken = set()
    files, names = shard(spectra, [output_name(f, taken) for f in spectra], *a.shard)
    columns = recipe.columns()
    jobs = a.jobs or len(os.sched_getaffinity(0))
    progress = Progress(len(files), sys.stderr)
    start = time.monotonic()
    rows = [None] * len(files)
    if jobs == 1:
        for i, f in enumerate(files):
            rows[i] = process(recipe, f, names[i], out, a.picture)
            progress.count(rows[i])
    else:
        # The files keep every CPU busy: each worker's fits run on its own CPU alone.
        with concurrent.futures.ProcessPoolExecutor(max_workers=jobs, initializer=tavi.set_fit_threads,
                                                    initargs=(1,)) as pool:
            futures = {pool.submit(process, recipe, f, names[i], out, a.picture): i for i, f in enumerate(files)}
            for future in concurrent.futures.as_completed(futures):
                i = futures[future]
                try:
                    rows[i] = future.result()
                except Exception as e:  # a worker that died: the file is a row with the reason
                    rows[i] = {"file": files[i], "status": "failed", "reason": f"the worker stopped: {e}",
                               "picture": "", "written": ""}
                progress.count(rows[i])
    progress.end()
    elapsed = time.monotonic() - start
    with open(out / RESULTS, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(columns)
        for r in rows:
            w.writerow([cell(r.get(c, "")) for c in columns])
    failed = sum(r["status"] != "ok" for r in rows)
    series = None
    if recipe.series is not None:
        try:
            series = fit_series(recipe, files, rows, out)
        except (tavi.TaviError, ValueError) as e:
            series = f"no series fit: {e}"
            failed += 1
        print(f"tavi-batch: series: {series}", file=sys.stderr)
    report(out, recipe, rows, columns, elapsed, series)
    print(f"tavi-batch: {len(rows)} files, {failed} failed, {elapsed:.1f} s: {out / RESULTS}, {out / REPORT}",
          file=sys.stderr)
    return 1 if failed else 0
