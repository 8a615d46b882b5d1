"""The module's numbers are the menus': each operation run by the program on a file, through its
menus on a key script, and by the module on the same file, gives the same figures as printed
and the same samples as saved."""

import re

import numpy as np
import pytest

import tavi
from conftest import START, load, save, synthetic

NUMBER = r"(-?[0-9.]+(?:E[-+][0-9]+)?)"


class Significant(float):
    """A figure the report prints with four significant digits."""


class TwoDigits(float):
    """An error: the report prints it to two significant digits."""


class ToItsError(float):
    """A fitted figure: the report prints it to the second significant digit of its error, which
    the next figure shown is."""


def printed(text, value, error_text=None):
    """The printed text is the value as the program prints it: equal to the last digit shown."""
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
        + [tavi.fit_lines(s, 3, "lorentzian").residual_rms],
        [p for k in (1, 2, 3) for p in (
            rf"Line {k} +B0 = +" + NUMBER + r" \+- " + NUMBER + r" G +g = +" + NUMBER + r" \+- " + NUMBER,
            (k, r"dBpp = +" + NUMBER + r" \+- " + NUMBER + r" G +area = +" + NUMBER + r" \+- " + NUMBER))]
        + [r"RMS residual = " + NUMBER]),
    "fit hyperfine": (
        ANALYSIS + "keys Right Enter\nwait Input the source array number\nline 0\n"
        "wait Number of groups\nline 1\nwait number of nuclei\nline 1\nwait nuclear spin I\nline 1\n"
        "wait start value of a\nline 19\nwait Line shape\nline 3\nwait Array for the fitted curve\nline -1\n"
        "wait Array for the residual\nline -1\nwait Hit ENTER to continue.\ndump\n",
        lambda s, std: [(f := tavi.fit_hyperfine(s, [(1, 1.0, 19.0)], "pseudo-voigt")).couplings[0].gauss.value,
                        f.couplings[0].gauss.error, f.couplings[0].megahertz.value, f.couplings[0].megahertz.error,
                        f.g.value, f.g.error, f.centre.value, f.centre.error, f.width.value, f.width.error,
                        ToItsError(f.area.value), TwoDigits(f.area.error), f.fraction.value, f.residual_rms],
        [r"a1 = +" + NUMBER + r" \+- " + NUMBER + r" G +" + NUMBER + r" \+- " + NUMBER + " MHz",
         r"g = +" + NUMBER + r" \+- " + NUMBER, r"B0 = +" + NUMBER + r" \+- " + NUMBER + " G",
         r"dBpp = +" + NUMBER + r" \+- " + NUMBER + " G", r"area = +" + NUMBER + r" \+- " + NUMBER,
         # The sample's lines are Lorentzian: the fraction ends at its bound 1.
         r"Lorentzian fraction = +" + NUMBER + r" at its bound", r"RMS residual = " + NUMBER]),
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
