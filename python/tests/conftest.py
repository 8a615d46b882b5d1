"""What the module's tests share: the build's programs, synthetic spectra with known lines, and
headless runs of the program on key scripts, as an operator would drive it."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

import tavi

BUILD = pathlib.Path(os.environ.get("TAVI_BUILD_DIR", pathlib.Path(__file__).parents[2] / "build"))
SOURCE = pathlib.Path(__file__).parents[2]
FIXTURES = SOURCE / "tests" / "fixtures"


def lorentzian_derivative(field, centre, width_pp, area):
    """The first derivative of a Lorentzian absorption of the given area (counts x G^2)."""
    g = width_pp * np.sqrt(3) / 2
    x = field - centre
    return area * (-2 * x * g / (np.pi * (x * x + g * g) ** 2))


def gaussian_derivative(field, centre, width_pp, area):
    """The first derivative of a Gaussian absorption of the given area (counts x G^2)."""
    sigma = width_pp / 2
    x = field - centre
    return area * (-x / sigma ** 3 / np.sqrt(2 * np.pi) * np.exp(-0.5 * (x / sigma) ** 2))


HEADER = {
    "field_center": 3400.0,
    "field_sweep": 100.0,
    "frequency": 9.5,
    "receiver_gain": 20000.0,
    "modulation_amplitude": 1.0,
    "power": 2.0,
    "scan_time": 60.0,
    "comment": "synthetic lines",
}

# Three Lorentzian derivative lines: (centre G, peak-to-peak width G, area counts x G^2).
LINES = [(3380.0, 2.0, 3.0e5), (3400.0, 2.5, 4.0e5), (3420.0, 2.0, 3.0e5)]


def synthetic(points=1000, lines=LINES, noise=20.0, seed=1, header=HEADER, offset=150.0, slope=0.4,
              shape=lorentzian_derivative):
    """A spectrum of whole counts: the lines on a sloping baseline with Gaussian noise."""
    field = header["field_center"] - header["field_sweep"] / 2 + header["field_sweep"] * np.arange(points) / (points - 1)
    values = offset + slope * (field - header["field_center"])
    for centre, width, area in lines:
        values = values + shape(field, centre, width, area)
    values = values + np.random.default_rng(seed).normal(0, noise, points)
    return tavi.Spectrum(np.round(values), header=dict(header))


@pytest.fixture
def spectrum():
    return synthetic()


class Headless:
    """The program run headless on a key script in a folder of its own that drive B: maps."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)

    def run(self, script):
        keys = self.folder / "keys.txt"
        keys.write_text(script)
        done = subprocess.run(
            [str(BUILD / "tavi"), "--headless", "--keys", str(keys), "--drive", f"B={self.folder}",
             "--clock", "06-15-2026 10:00:00"],
            capture_output=True, text=True, timeout=300, cwd=self.folder)
        # 3: the script ran out while the program waited for the operator, as these scripts end.
        assert done.returncode in (0, 3), done.stderr + done.stdout
        dumps = done.stdout.split("--- screen ---\n")[1:]
        return [d.splitlines() for d in dumps]


START = ("wait Display adapter is\nline\nwait Hit ENTER\nline\nwait Please enter your name\n"
         "line Tester\nwait Current time is\nline\nwait CONTINUE ON\nkeys Left Enter\nwait MAIN MENU\n")


def load(name, array):
    """From the main menu (highlight on its first item): the data file NAME into the array; back
    in the main menu with the highlight on File Menu."""
    return ("keys Right Right Enter\nwait FILE MENU\nkeys Right Right Right Enter\n"
            "wait Either no .FLS or no .ASC\nkeys Enter\nwait to load or RETURN to exit.\n"
            f"line {name}\nwait Input the destination array\nline {array}\n"
            "wait Hit RETURN to load files\nkeys Enter\nwait Hit ENTER to continue.\nkeys Enter\n"
            "wait FILE MENU\nkeys Left Left Left Left Enter\nwait MAIN MENU\n")


def save(name, array, to_file_menu="Left"):
    """From the main menu (to_file_menu the keys that take the highlight to File Menu): array as
    the data file NAME."""
    return (f"keys {to_file_menu} Enter\nwait FILE MENU\nkeys Right Right Enter\nwait FILE TYPE MENU\n"
            f"keys Enter\nwait to save or RETURN to exit.\nline {name}\nwait Input the source array\n"
            f"line {array}\nwait written to\nkeys Enter\nwait FILE TYPE MENU\nkeys Left Enter\n"
            "wait FILE MENU\n")


@pytest.fixture
def headless(tmp_path):
    return Headless(tmp_path)
