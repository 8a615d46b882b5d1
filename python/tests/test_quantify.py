"""Counts against a calibration file: the module, tavi-quantify and tavi-batch count by the same
chain, and find the spins the synthetic lines were made with."""

import csv
import io
import subprocess

import pytest

import tavi
from conftest import BUILD, LINES, synthetic

STANDARD_SPINS = 1e15
STANDARD_AREA = 9.0e5  # counts x G^2, one line
SAMPLE_AREA = sum(area for _, _, area in LINES)


def quantify_tool(*args, cwd):
    return subprocess.run([str(BUILD / "tavi-quantify"), *map(str, args)], capture_output=True, text=True,
                          timeout=120, cwd=cwd)


def tool_figures(text):
    """The result rows of tavi-quantify --csv: name -> (value, error)."""
    rows = csv.DictReader(io.StringIO(text))
    return {r["name"]: (float(r["value"]), float(r["error"] or 0)) for r in rows if r["record"] == "result"}


@pytest.fixture
def calibrated(tmp_path):
    """A standard, the calibration tavi-quantify keeps from it, and a sample measured alike."""
    tavi.write(synthetic(lines=[(3400.0, 3.0, STANDARD_AREA)], seed=2), str(tmp_path / "STD.FLS"))
    tavi.write(synthetic(), str(tmp_path / "SAMPLE.FLS"))
    made = quantify_tool("STD.FLS", "--standard", "STD.FLS", "--spins", STANDARD_SPINS, "--make-calibration",
                         "XBAND.CAL", cwd=tmp_path)
    assert made.returncode == 0, made.stderr
    return tmp_path


def test_a_count_against_a_calibration_file(calibrated):
    c = tavi.read_calibration(str(calibrated / "XBAND.CAL"))
    assert c.name == "XBAND" and c.g_form == "g/2" and c.constant > 0 and c.uncertainty > 0
    sample = tavi.read(str(calibrated / "SAMPLE.FLS"))
    count = tavi.quantify(sample, calibration=str(calibrated / "XBAND.CAL"), volume=200)
    # The lines' own areas and the standard's spins: the count within its own uncertainty.
    truth = STANDARD_SPINS * SAMPLE_AREA / STANDARD_AREA
    assert count.spins.value == pytest.approx(truth, abs=3 * count.spins.error)
    assert count.spins.error / count.spins.value == pytest.approx(count.relative_error)
    assert sum(s.count_share for s in count.budget) == pytest.approx(1, abs=1e-6)
    # Against the standard itself, the same chain gives the same spins (the calibration's constant
    # is this count's, kept to seven digits).
    standard = tavi.read(str(calibrated / "STD.FLS"))
    direct = tavi.quantify(sample, standard=standard, standard_spins=STANDARD_SPINS, volume=200)
    assert direct.spins.value == pytest.approx(count.spins.value, rel=1e-6)
    # The command line's count of the same file is the module's, to the digits it writes.
    done = quantify_tool("SAMPLE.FLS", "--calibration", "XBAND.CAL", "--volume", 200, "--csv", cwd=calibrated)
    assert done.returncode == 0, done.stderr
    assert done.stdout == count.csv
    tool = tool_figures(done.stdout)
    assert tool["spins"][0] == pytest.approx(count.spins.value, rel=1e-8)
    assert tool["spins"][1] == pytest.approx(count.spins.error, rel=1e-7)
    # Conditions given change the count as the chain says: twice the Q, half the spins.
    halved = tavi.quantify(sample, calibration=str(calibrated / "XBAND.CAL"), q=2)
    assert halved.spins.value == pytest.approx(count.spins.value / 2, rel=1e-12)


@pytest.mark.parametrize("calibration, message", [
    ("MISSING.CAL", "MISSING.CAL: no such file"),
    ("BAD.CAL", "BAD.CAL"),
])
def test_a_calibration_that_is_not_one_is_refused(calibrated, calibration, message):
    (calibrated / "BAD.CAL").write_text("name = X\nspins per corrected integral = many\n")
    sample = tavi.read(str(calibrated / "SAMPLE.FLS"))
    with pytest.raises(tavi.TaviError) as refused:
        tavi.quantify(sample, calibration=str(calibrated / calibration))
    assert message in str(refused.value)
    done = quantify_tool("SAMPLE.FLS", "--calibration", calibration, cwd=calibrated)
    assert done.returncode == 1
    assert str(refused.value).split(": ", 1)[1] in done.stderr  # the same reason, whatever the path
    with pytest.raises(ValueError):
        tavi.quantify(sample)  # neither a calibration nor a standard


def test_the_batch_counts_against_a_calibration_file(calibrated):
    (calibrated / "recipe.toml").write_text(
        '[[steps]]\nop = "spin_count"\ncalibration = "XBAND.CAL"\nend_points = 50\nq = 2\nvolume = 200\n')
    done = subprocess.run([str(BUILD / "tavi-batch"), "--picture", "none", "--out", str(calibrated / "out"),
                           str(calibrated / "recipe.toml"), str(calibrated / "SAMPLE.FLS")],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    with open(calibrated / "out" / "results.csv", newline="") as f:
        row = next(csv.DictReader(f))
    count = tavi.quantify(tavi.read(str(calibrated / "SAMPLE.FLS")), calibration=str(calibrated / "XBAND.CAL"),
                          end_points=50, q=2, volume=200)
    assert float(row["1_spins"]) == count.spins.value
    assert float(row["1_spins_error"]) == count.spins.error
    assert float(row["1_concentration_umol_per_L"]) == count.concentration.value
    # A calibration file that is not there stops the recipe before any file is read.
    (calibrated / "bad.toml").write_text('[[steps]]\nop = "spin_count"\ncalibration = "NONE.CAL"\nend_points = 50\n')
    refused = subprocess.run([str(BUILD / "tavi-batch"), "--out", str(calibrated / "out2"),
                              str(calibrated / "bad.toml"), str(calibrated / "SAMPLE.FLS")],
                             capture_output=True, text=True, timeout=300)
    assert refused.returncode == 2
    assert "step 1 (spin_count): " in refused.stderr and "NONE.CAL: no such file" in refused.stderr


# The menu's Quantitation of the same file against the same calibration (Q 2, 200 uL) writes the
# CSV report the module gives, byte for byte.
def test_the_menu_counts_what_the_module_counts(calibrated):
    from conftest import START, Headless, load
    headless = Headless(calibrated)
    headless.run(START + load("SAMPLE", 0) +
                 "keys Left Left Left Enter\nwait EPR ANALYSIS MENU\nkeys Right*4 Enter\n"
                 "wait Input the sample array number\nline 0\nwait Count against 1 a standard array\nline 2\n"
                 "wait Calibration name\nline XBAND\nwait Number of points at each end\nline 50\n"
                 "wait Receiver gain\nline\nwait Scans\nline\nwait Conversion time\nline\nwait Time constant\nline\n"
                 "wait Q of array 0\nline 2\nwait Temperature\nline\nwait Spin S\nline\nwait Tube inner diameter\nline\n"
                 "wait Does a sample saturate\nline 0\nwait Sample volume\nline 200\n"
                 "wait Write the report as CSV file NAME\nline REPORT\nwait Hit ENTER\n")
    by_menu = (calibrated / "REPORT.CSV").read_text()
    count = tavi.quantify(tavi.read(str(calibrated / "SAMPLE.FLS")), calibration=str(calibrated / "XBAND.CAL"),
                          end_points=50, q=2, volume=200)
    assert count.csv == by_menu
    assert tool_figures(by_menu)["spins"] == (float(f"{count.spins.value:.8E}"), float(f"{count.spins.error:.8E}"))
