"""The module's numbers are the menus': each operation run by the program on a file, through its
menus on a key script, and by the module on the same file, gives the same figures as printed
and the same samples as saved."""

import re

import numpy as np
import pytest

import tavi
from conftest import HEADER, START, load, save, synthetic

NUMBER = r"(-?[0-9.]+(?:E[-+][0-9]+)?)"
VERDICT = [r"Noise \(measured\) = " + NUMBER + r" counts, reduced chi-square = " + NUMBER,
           r"^ *(Residual [0-9.]+ x the noise: [a-z ]+?) *$"]


def verdict(fit):
    """The verdict's figures and line, as the menu's report shows them."""
    return [TwoSignificant(fit.verdict.noise), TwoSignificant(fit.verdict.reduced_chi_square), fit.verdict.line]


class Significant(float):
    """A figure the report prints with four significant digits."""


class TwoDigits(float):
    """An error: the report prints it to two significant digits."""


class TwoSignificant(float):
    """A verdict's figure: the report prints it to two significant digits."""


class ToItsError(float):
    """A fitted figure: the report prints it to the second significant digit of its error, which
    the next figure shown is."""


def printed(text, value, error_text=None):
    """The printed text is the value as the program prints it: equal to the last digit shown."""
    if isinstance(value, str):
        return text == value
    if isinstance(value, TwoSignificant):
        return abs(float(text) - value) <= 0.5 * 10.0 ** (np.floor(np.log10(abs(value))) - 1) * (1 + 1e-9)
    if isinstance(value, Significant):
        return abs(float(text) - value) <= 0.5 * 10.0 ** (np.floor(np.log10(abs(value))) - 3) * (1 + 1e-9)
    if isinstance(value, TwoDigits):
        error_text = text
    if isinstance(value, (ToItsError, TwoDigits)) and error_text is not None and float(error_text) > 0:
        unit = 10.0 ** (np.floor(np.log10(float(error_text))) - 1)
        return abs(float(text) - value) <= 0.5 * unit * (1 + 1e-9) + abs(value) * 1e-7
    mantissa, _, exponent = text.partition("E")
    decimals = len(mantissa.partition(".")[2])
    unit = 10.0 ** (int(exponent or 0) - decimals)
    return abs(float(text) - value) <= 0.5 * unit * (1 + 1e-9) + abs(value) * 1e-7


def report(dumps, pattern):
    """The numbers of the first row of any dump that the pattern finds."""
    for dump in dumps:
        for row in dump:
            m = re.search(pattern, row)
            if m:
                return m.groups()
    raise AssertionError(f"no row shows {pattern!r}:\n" + "\n".join("\n".join(d) for d in dumps))


MANIPULATION = "keys Right Enter\nwait DATA MANIPULATION MENU\n"
ANALYSIS = "keys Left Left Left Enter\nwait EPR ANALYSIS MENU\n"
END_POINTS = 40


def arrays_then(keys):
    return f"{keys}wait Input the source\nline 0\nline 1\n"


# Each case: the keys from the main menu, the module's figures, and the rows that print them.
CASES = {
    "double integral": (
        MANIPULATION + arrays_then("keys Right*10 Enter\n") +
        f"wait Enter number of point at each end\nline {END_POINTS}\nwait Double integral = \ndump\n",
        lambda s, std: [tavi.double_integral(s, END_POINTS).product, tavi.double_integral(s, END_POINTS).value],
        [r"Value of double integral = +" + NUMBER, r"Double integral = +" + NUMBER + r" +\(counts x G\^2\)"]),
    "integrate": (
        MANIPULATION + arrays_then("keys Right*4 Enter\n") + "wait Hit ENTER to continue.\ndump\n",
        lambda s, std: [tavi.integrate(s)[1]],
        [r"Integral factor = +" + NUMBER]),
    "peaks": (
        MANIPULATION + "keys Right*11 Enter\nwait Input the source\nline 0\nwait Hit ENTER to continue.\ndump\n",
        lambda s, std: [tavi.peaks(s).maximum, tavi.peaks(s).maximum_at, tavi.peaks(s).minimum,
                        tavi.peaks(s).minimum_at],
        [r"Maximum = +" + NUMBER + r" +at cursor position +" + NUMBER,
         r"Minimum = +" + NUMBER + r" +at cursor position +" + NUMBER]),
    "signal to noise": (
        ANALYSIS + "keys Right*3 Enter\nwait Input the source array number\nline 0\n"
        "wait First point of the noise region\nline 0\nwait Last point of the noise region\nline 199\n"
        "wait Hit ENTER to continue.\ndump\n",
        lambda s, std: [tavi.signal_to_noise(s, noise_first=0, noise_last=199).signal,
                        tavi.signal_to_noise(s, noise_first=0, noise_last=199).noise,
                        tavi.signal_to_noise(s, noise_first=0, noise_last=199).ratio],
        [r"Signal \(peak to peak\) = " + NUMBER, r"Noise RMS = +" + NUMBER, r"Signal to noise = +" + NUMBER]),
    "fit lines": (
        ANALYSIS + "keys Enter\nwait Input the source array number\nline 0\nwait Number of lines\nline 3\n"
        "wait Line shape\nline 1\nwait Array for the fitted curve\nline -1\nwait Array for the residual\n"
        "line -1\nwait Hit ENTER to continue.\ndump\n",
        lambda s, std: [v for line in tavi.fit_lines(s, 3, "lorentzian").lines
                        for v in (line.centre.value, line.centre.error, line.g.value, line.g.error,
                                  line.width.value, line.width.error, ToItsError(line.area.value), TwoDigits(line.area.error))]
        + [(f := tavi.fit_lines(s, 3, "lorentzian")).residual_rms] + verdict(f),
        [p for k in (1, 2, 3) for p in (
            rf"Line {k} +B0 = +" + NUMBER + r" \+- " + NUMBER + r" G +g = +" + NUMBER + r" \+- " + NUMBER,
            (k, r"dBpp = +" + NUMBER + r" \+- " + NUMBER + r" G +area = +" + NUMBER + r" \+- " + NUMBER))]
        + [r"RMS residual = " + NUMBER] + VERDICT),
    "fit hyperfine": (
        ANALYSIS + "keys Right Enter\nwait Input the source array number\nline 0\n"
        "wait Number of groups\nline 1\nwait number of nuclei\nline 1\nwait nuclear spin I\nline 1\n"
        "wait start value of a\nline 19\nwait Line shape\nline 3\nwait Array for the fitted curve\nline -1\n"
        "wait Array for the residual\nline -1\nwait Hit ENTER to continue.\ndump\n",
        lambda s, std: [(f := tavi.fit_hyperfine(s, [(1, 1.0, 19.0)], "pseudo-voigt")).couplings[0].gauss.value,
                        f.couplings[0].gauss.error, f.couplings[0].megahertz.value, f.couplings[0].megahertz.error,
                        f.g.value, f.g.error, f.centre.value, f.centre.error, f.width.value, f.width.error,
                        ToItsError(f.area.value), TwoDigits(f.area.error), f.fraction.value, f.residual_rms]
        + verdict(f),
        [r"a1 = +" + NUMBER + r" \+- " + NUMBER + r" G +" + NUMBER + r" \+- " + NUMBER + " MHz",
         r"g = +" + NUMBER + r" \+- " + NUMBER, r"B0 = +" + NUMBER + r" \+- " + NUMBER + " G",
         r"dBpp = +" + NUMBER + r" \+- " + NUMBER + " G", r"area = +" + NUMBER + r" \+- " + NUMBER,
         # The sample's lines are Lorentzian: the fraction ends at its bound 1.
         r"Lorentzian fraction = +" + NUMBER + r" at its bound", r"RMS residual = " + NUMBER] + VERDICT),
    "spin count": (
        ANALYSIS + "keys Right*2 Enter\nwait Input the sample array number\nline 0\n"
        "wait Input the standard array number\nline 1\nwait Number of spins in the standard\nline 1E15\n"
        f"wait Number of points at each end\nline {END_POINTS}\nwait Spin S of the sample\nline 0\n"
        "wait Spin S of the standard\nline 1.5\nwait Temperature of sample / standard\nline 0.5\n"
        "wait Q of sample / standard\nline 2\nwait Sample volume\nline 200\nwait Hit ENTER to continue.\ndump\n",
        lambda s, std: [(c := tavi.spin_count(s, std, 1e15, END_POINTS, standard_spin=1.5, temperature_ratio=0.5,
                                              q_ratio=2, volume=200)).sample_value_integral,
                        c.standard_value_integral, c.spins, c.concentration],
        [r"Double integral of sample = +" + NUMBER, r"Double integral of standard = +" + NUMBER,
         r"Spins in sample = " + NUMBER, r"Concentration = " + NUMBER]),
}
def fit_rows(dumps, k):
    """The dBpp row under line k's row."""
    for dump in dumps:
        for i, row in enumerate(dump):
            if re.match(rf"Line {k} ", row):
                return dump[i + 1]
    raise AssertionError(f"no Line {k}")


@pytest.fixture
def files(headless):
    sample = synthetic()
    standard = synthetic(lines=[(3400.0, 3.0, 9.0e5)], seed=2, header=dict(
        sample.header, receiver_gain=10000.0, modulation_amplitude=2.0, power=8.0, frequency=9.4))
    tavi.write(sample, str(headless.folder / "SAMPLE.FLS"))
    tavi.write(standard, str(headless.folder / "STD.FLS"))
    return tavi.read(str(headless.folder / "SAMPLE.FLS")), tavi.read(str(headless.folder / "STD.FLS"))


@pytest.mark.parametrize("case", CASES)
def test_module_prints_what_the_menu_prints(case, headless, files):
    keys, figures, patterns = CASES[case]
    dumps = headless.run(START + load("SAMPLE", 0) + load("STD", 1).replace("keys Right Right Enter\nwait FILE MENU",
                                                                          "keys Enter\nwait FILE MENU", 1) + keys)
    shown = []
    for pattern in patterns:
        if isinstance(pattern, tuple):  # the row under line k's first row
            k, pattern = pattern
            shown += re.search(pattern, fit_rows(dumps, k)).groups()
        else:
            shown += report(dumps, pattern)
    expected = figures(*files)
    assert len(shown) == len(expected)
    for k, (text, value) in enumerate(zip(shown, expected)):
        error_text = shown[k + 1] if k + 1 < len(shown) else None
        assert printed(text, value, error_text), f"{case}: the menu shows {text}, the module gives {value!r}"


@pytest.mark.parametrize("operation, item, module", [
    ("baseline", 4, lambda s: tavi.baseline(s, END_POINTS)),
    ("smooth", 8, lambda s: tavi.smooth(s, 7)),
])
def test_module_stores_what_the_menu_stores(operation, item, module, headless, files):
    answer = (f"wait Enter number of point at each end\nline {END_POINTS}\n" if operation == "baseline"
              else "wait number of points in smooth\nline 7\n")
    headless.run(START + load("SAMPLE", 0) + MANIPULATION + arrays_then(f"keys Right*{item - 1} Enter\n") + answer +
                 f"wait Hit ENTER to continue.\nkeys Enter\nwait DATA MANIPULATION MENU\nkeys Left*{item} Enter\n"
                 "wait MAIN MENU\n" + save("OUT", 1))
    by_menu = tavi.read(str(headless.folder / "OUT.FLS")).samples
    by_module = module(files[0]).samples
    assert np.array_equal(by_menu, by_module)
    assert not np.array_equal(by_module, files[0].samples)


def kept_csv(text):
    """The figures (name: value, error), the verdict line and the covariance (names, rows) of the
    CSV the menu keeps."""
    import csv
    rows = list(csv.reader(text.splitlines()))
    start = next(k for k, r in enumerate(rows) if r[:2] == ["Figure", "Value"])
    figures, k = {}, start + 1
    while rows[k][0] != "RMS residual":
        figures[rows[k][0]] = (float(rows[k][1]), float(rows[k][2]) if rows[k][2] else None)
        k += 1
    verdict_line = next(r[1] for r in rows if r[0] == "Verdict")
    head = next(k for k, r in enumerate(rows) if r[0] == "Covariance")
    names = rows[head][1:]
    covariance = np.array([[float(v) for v in r[1:]] for r in rows[head + 1:head + 1 + len(names)]])
    return figures, verdict_line, names, covariance


def close(a, b):
    """Equal to the ten significant digits the kept CSV writes."""
    return np.allclose(a, b, rtol=2e-9, atol=0)


# The last fit kept by the menu holds every figure to ten digits, the verdict and the covariance:
# the module's fit of the same file gives them all.
# The verdicts are the data's: three lines describe three lines; a 1:1:1 triplet misses the
# middle line's larger area.
@pytest.mark.parametrize("fit, keys, module, kind", [
    ("lines", "keys Enter\nwait Input the source array number\nline 0\nwait Number of lines\nline 3\n"
              "wait Line shape\nline 1\n",
     lambda s: tavi.fit_lines(s, 3, "lorentzian"), "describes"),
    ("hyperfine", "keys Right Enter\nwait Input the source array number\nline 0\nwait Number of groups\nline 1\n"
                  "wait number of nuclei\nline 1\nwait nuclear spin I\nline 1\nwait start value of a\nline 19\n"
                  "wait Line shape\nline 3\n",
     lambda s: tavi.fit_hyperfine(s, [(1, 1.0, 19.0)], "pseudo-voigt"), "misfit"),
])
def test_module_fits_what_the_menu_keeps(fit, keys, module, kind, headless, files):
    to_keep = "Right*9" if fit == "lines" else "Right*8"
    headless.run(START + load("SAMPLE", 0) + ANALYSIS + keys +
                 "wait Array for the fitted curve\nline -1\nwait Array for the residual\nline -1\n"
                 f"wait Hit ENTER to continue.\nkeys Enter\nwait EPR ANALYSIS MENU\nkeys {to_keep} Enter\n"
                 "wait Name for the last fit's results\nline B:KEPT\nwait Picture of the data\n")
    figures, verdict_line, names, covariance = kept_csv((headless.folder / "KEPT.CSV").read_text())
    f = module(files[0])
    if fit == "lines":
        mine = {f"{n} {k}": getattr(line, a) for k, line in enumerate(f.lines, 1)
                for n, a in (("B0", "centre"), ("g", "g"), ("dBpp", "width"), ("area", "area"))}
    else:
        mine = {"a1": f.couplings[0].gauss, "a1 MHz": f.couplings[0].megahertz, "g": f.g, "B0": f.centre,
                "dBpp": f.width, "area": f.area, "Lorentzian fraction": f.fraction}
    mine.update({"baseline offset": f.baseline.offset, "baseline slope": f.baseline.slope})
    assert set(mine) == set(figures)
    for name, estimate in mine.items():
        value, error = figures[name]
        assert close(estimate.value, value), name
        assert (error is None) == (estimate.at_bound or not np.isfinite(estimate.error)), name
        if error is not None:
            assert close(estimate.error, error), name
    assert f.verdict.line == verdict_line and f.verdict.kind == kind
    assert f.names == names
    assert f.covariance.shape == (len(names), len(names))
    assert close(f.covariance, covariance)
    # The covariance is the errors': its diagonal is each free figure's error squared.
    by_name = {"offset": "baseline offset", "slope": "baseline slope"}
    for k, name in enumerate(names):
        name = by_name.get(name, name)
        assert close(np.sqrt(f.covariance[k, k]), mine[name].error), name


# The series fits: the menu's Power saturation over arrays 0..8 keeps the same table the module's
# fit_series gives for the same files, every point, figure, error and verdict in it.
def test_module_fits_the_series_the_menu_fits(headless):
    powers = [0.2, 0.5, 1, 2, 5, 10, 20, 50, 100]
    names = [f"P{k}" for k in range(len(powers))]
    for k, (name, power) in enumerate(zip(names, powers)):
        area = 2e5 * np.sqrt(power) / (1 + power / 5.0) ** 0.5
        tavi.write(synthetic(lines=[(3400.0, 3.0, area)], noise=3, seed=40 + k, header=dict(HEADER, power=power)),
                   str(headless.folder / f"{name}.FLS"))
    loads = "".join(load(name, k) if k == 0 else load(name, k).replace(
        "keys Right Right Enter\nwait FILE MENU", "keys Enter\nwait FILE MENU", 1) for k, name in enumerate(names))
    headless.run(START + loads + ANALYSIS + "keys Right*5 Enter\nwait First array of the series\nline 0\n"
                 "wait Last array of the series\nline 8\nwait Measure by 1 double integral\nline 1\n"
                 "wait Number of points at each end\nline 40\nwait File for the table\nline B:SERIES.CSV\n"
                 "wait Picture of the fit\nline\nwait Hit ENTER to continue.\n")
    by_menu = (headless.folder / "SERIES.CSV").read_text()
    fit = tavi.fit_series([tavi.read(str(headless.folder / f"{name}.FLS")) for name in names], "power", end_points=40)
    assert fit.csv == by_menu
    assert fit.models[0].verdict in by_menu
    half = next(f.estimate for f in fit.models[0].figures if f.name == "P1/2")
    assert f'"P1/2","mW",{half.value:.10g},{half.error:.10g}' in by_menu
