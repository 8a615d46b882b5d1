"""tavi-batch over a folder of fixtures, damaged ones among them, as a user runs it: the table,
the pictures, the report, the files it writes, the shares of --shard and the progress line."""

import csv
import os
import pty
import shutil
import subprocess

import numpy as np
import pytest

import tavi
from conftest import BUILD, FIXTURES, HEADER, LINES, synthetic

RECIPE = """
[range]
first = 10
last = 989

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

[[steps]]
op = "spin_count"
standard = "standard/STD.FLS"
standard_spins = 1e15
end_points = 20

[[steps]]
op = "write"
format = "dsc"
"""


def batch(*args, cwd=None):
    return subprocess.run([str(BUILD / "tavi-batch"), *map(str, args)], capture_output=True, text=True,
                          timeout=600, cwd=cwd)


def table(folder):
    with open(folder / "results.csv", newline="") as f:
        return {row["file"]: row for row in csv.DictReader(f)}


@pytest.fixture
def archive(tmp_path):
    """Spectra in three kinds with lines a little apart, a standard, and damaged files."""
    folder = tmp_path / "archive"
    folder.mkdir()
    (tmp_path / "standard").mkdir()
    tavi.write(synthetic(lines=[(3400.0, 3.0, 9e5)], seed=9), str(tmp_path / "standard" / "STD.FLS"))
    shifts = {}
    for k, name in enumerate(["A.FLS", "B.DSC", "C.CSV", "D.FLS", "E.FLS", "F.DSC"]):
        shift = 2.0 * k
        tavi.write(synthetic(lines=[(c + shift, w, a) for c, w, a in LINES], seed=10 + k), str(folder / name))
        shifts[str(folder / name)] = shift
    shutil.copy(FIXTURES / "TRUNC.FLS", folder / "TRUNC.FLS")
    (folder / "EMPTY.DSC").write_text("")
    tavi.write(tavi.Spectrum(synthetic().values), str(folder / "NOAXIS.FLS"))  # nothing to fit on
    (tmp_path / "recipe.toml").write_text(RECIPE)
    return tmp_path, shifts


def test_a_recipe_over_a_folder(archive):
    root, shifts = archive
    files = sorted(root.glob("archive/*"))  # a BES3T pair's .DTA among them: one spectrum with its .DSC
    done = batch("--out", root / "out", root / "recipe.toml", *files)
    assert done.returncode == 1, done.stderr  # some files failed
    rows = table(root / "out")
    assert set(rows) == {str(f) for f in files if f.suffix != ".DTA"}
    for path, shift in shifts.items():
        row = rows[path]
        assert row["status"] == "ok", row["reason"]
        # The figures are the module's for the same steps, and find the lines placed.
        flat = tavi.baseline(tavi.read(path), 20, first=10, last=989)
        assert float(row["2_double_integral"]) == tavi.double_integral(flat, 20, first=10, last=989).value
        for k, (centre, width, area) in enumerate(LINES, 1):
            assert float(row[f"3_line{k}_centre_G"]) == pytest.approx(centre + shift, abs=4 * float(row[f"3_line{k}_centre_G_error"]))
        fit = tavi.fit_lines(flat, 3, "lorentzian", first=10, last=989)
        assert row["3_verdict"] == fit.verdict.line and fit.verdict.kind == "describes"
        assert float(row["3_reduced_chi_square"]) == fit.verdict.reduced_chi_square
        assert float(row["3_line2_area_error"]) == fit.lines[1].area.error
        assert float(row["4_spins"]) > 0
        picture = root / "out" / row["picture"]
        assert picture.read_text().startswith("<?xml")
        written = tavi.read(str(root / "out" / row["written"]))
        assert np.array_equal(written.values, flat.values)
        assert written.history[:2] == [f"read {path}", "baseline 20 end points, points 10 to 989"]
    reasons = {name: rows[str(root / "archive" / name)]["reason"] for name in ("TRUNC.FLS", "EMPTY.DSC", "NOAXIS.FLS")}
    for name, reason in reasons.items():
        assert rows[str(root / "archive" / name)]["status"] == "failed"
    with pytest.raises(tavi.TaviError) as refused:
        tavi.read(str(root / "archive" / "TRUNC.FLS"))
    assert reasons["TRUNC.FLS"] == str(refused.value)
    assert reasons["NOAXIS.FLS"].startswith("step 3 (fit_lines): Field axis not set")
    page = (root / "out" / "report.html").read_text()
    assert "9 files, 3 failed" in page
    for path, row in rows.items():
        assert path in page and (row["picture"] == "" or f'src="{row["picture"]}"' in page)
    assert "9 files, 3 failed" in done.stderr


def test_shards_share_the_work_and_give_the_same_rows(archive):
    root, _ = archive
    files = sorted(root.glob("archive/*"))
    batch("--out", root / "all", "--jobs", "1", root / "recipe.toml", *files)
    whole = table(root / "all")
    shares = []
    for k in (1, 2, 3):
        # Each share is given the files in another order: the shares depend on the names alone.
        batch("--out", root / f"share{k}", "--shard", f"{k}/3", root / "recipe.toml", *files[::(-1) ** k])
        shares.append(table(root / f"share{k}"))
    assert sum(len(s) for s in shares) == len(whole)
    merged = {path: row for share in shares for path, row in share.items()}
    assert merged == whole


def test_names_in_the_report_are_text(tmp_path):
    odd = tmp_path / "<b>&.FLS"
    tavi.write(synthetic(), str(odd))
    (tmp_path / "r.toml").write_text('[[steps]]\nop = "peaks"\n')
    assert batch("--out", tmp_path / "out", tmp_path / "r.toml", odd).returncode == 0
    page = (tmp_path / "out" / "report.html").read_text()
    assert "&lt;b&gt;&amp;.FLS" in page and "<b>" not in page


@pytest.mark.parametrize("recipe, message", [
    ('[[steps]]\nop = "fit_everything"\n', "step 1: op is one of"),
    ('[[steps]]\nop = "baseline"\n', "step 1 (baseline): end_points is missing"),
    ('[[steps]]\nop = "peaks"\n[[steps]]\nop = "smooth"\npoints = "five"\n', "step 2 (smooth): points has the wrong type"),
    ('[[steps]]\nop = "peaks"\ncolour = 3\n', "step 1 (peaks): unknown key 'colour'"),
    ('[[steps]]\nop = "spin_count"\nend_points = 5\n', "give a standard file or a calibration"),
    ('[[steps]\nop = "peaks"\n', "r.toml: "),
    ('[range]\nfirst = 0\n', "no [[steps]]"),
])
def test_a_recipe_that_cannot_run_is_refused_before_any_file(recipe, message, tmp_path):
    (tmp_path / "r.toml").write_text(recipe)
    done = batch("--out", tmp_path / "out", tmp_path / "r.toml", FIXTURES / "PLAIN.FLS")
    assert done.returncode == 2
    assert message in done.stderr
    assert not (tmp_path / "out" / "results.csv").exists()


def test_a_terminal_sees_the_progress(archive):
    root, _ = archive
    leader, follower = pty.openpty()
    done = subprocess.run([str(BUILD / "tavi-batch"), "--out", str(root / "out"), str(root / "recipe.toml"),
                           *map(str, sorted(root.glob("archive/*")))], stderr=follower, stdout=subprocess.DEVNULL,
                          timeout=600)
    os.close(follower)
    shown = b""
    while True:
        try:
            piece = os.read(leader, 4096)
        except OSError:
            break
        if not piece:
            break
        shown += piece
    os.close(leader)
    assert done.returncode == 1
    text = shown.decode()
    assert "\r9/9 files, 3 failed, 0:00:00 left" in text
    assert "1/9 files" in text


def test_a_series_over_the_files(tmp_path):
    powers = [0.2, 0.5, 1, 2, 5, 10, 20, 50]
    files = []
    for k, p in enumerate(powers):
        area = 2e5 * np.sqrt(p) / (1 + p / 5.0) ** 0.5
        files.append(tmp_path / f"P{k}.FLS")
        tavi.write(synthetic(lines=[(3400.0, 3.0, area)], noise=3, seed=60 + k, header=dict(HEADER, power=p)),
                   str(files[-1]))
    (tmp_path / "r.toml").write_text('[[steps]]\nop = "peaks"\n\n[series]\nkind = "power"\nend_points = 40\n')
    done = batch("--out", tmp_path / "out", tmp_path / "r.toml", *files)
    assert done.returncode == 0, done.stderr
    expected = tavi.fit_series([tavi.read(str(f)) for f in files], "power", end_points=40)
    assert (tmp_path / "out" / "series.csv").read_text() == expected.csv
    assert f"of {len(powers)} spectra: " in done.stderr and "P1/2" in done.stderr
    assert "series.csv" in (tmp_path / "out" / "report.html").read_text()
