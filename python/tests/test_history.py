"""Each file the module writes records the steps that made its values, and reading it gives them
back: BES3T pairs in their history layer, CSV files in note lines, data files in the comment
where it has room. tavi-convert carries them from one kind to the other."""

import subprocess

import pytest

import tavi
from conftest import BUILD, HEADER, synthetic


@pytest.fixture
def processed(tmp_path):
    tavi.write(synthetic(), str(tmp_path / "RAW.FLS"))
    raw = tavi.read(str(tmp_path / "RAW.FLS"))
    return tavi.smooth(tavi.baseline(raw, 20, first=5, last=994), 5), tmp_path


STEPS = ["baseline 20 end points, points 5 to 994", "smooth 5 points, points 0 to 999"]


@pytest.mark.parametrize("name", ["OUT.DSC", "OUT.CSV"])
def test_bes3t_and_csv_files_record_the_steps(name, processed):
    s, folder = processed
    tavi.write(s, str(folder / name))
    back = tavi.read(str(folder / name))
    assert back.history == [f"read {folder / 'RAW.FLS'}"] + STEPS + [f"read {folder / name}"]


def test_converting_keeps_the_steps(processed):
    s, folder = processed
    tavi.write(s, str(folder / "OUT.CSV"))
    subprocess.run([str(BUILD / "tavi-convert"), str(folder / "OUT.CSV"), str(folder / "OUT.DSC")], check=True)
    assert tavi.read(str(folder / "OUT.DSC")).history[1:3] == STEPS


def test_a_data_file_names_the_steps_in_its_comment_where_there_is_room(processed):
    s, folder = processed
    tavi.write(s, str(folder / "OUT.FLS"))
    assert tavi.read(str(folder / "OUT.FLS")).header["comment"] == "synthetic lines [baseline, smooth]"
    long = tavi.Spectrum(s.values, dict(HEADER, comment="x" * 75))
    notes = tavi.write(tavi.smooth(long, 5), str(folder / "LONG.FLS"))
    assert tavi.read(str(folder / "LONG.FLS")).header["comment"] == "x" * 75
    assert any("do not fit the data file's comment" in n for n in notes)
