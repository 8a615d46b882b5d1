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


def file_type(item, name, array):
    """In the FILE TYPE MENU (highlight on the data file): item k (0 data file, 2 BES3T, 3 CSV)
    for array as NAME; back with the highlight on the data file."""
    right = f"keys Right*{item} Enter\n" if item else "keys Enter\n"
    left = f"keys Left*{item}\n" if item else ""
    return (f"{right}wait to save or RETURN to exit.\nline {name}\nwait Input the source array\nline {array}\n"
            f"wait written to\nkeys Enter\nwait FILE TYPE MENU\n{left}")


# The program's own operations: a file the FILE menu writes from an array names the load and the
# operations that made its samples, each with its source array and points; loading such a file
# and writing it again keeps them. The data file's comment stays the operator's.
def test_the_menus_record_the_steps_in_the_files_they_write(tmp_path):
    from conftest import START, Headless, load
    headless = Headless(tmp_path)
    tavi.write(synthetic(), str(tmp_path / "SAMPLE.FLS"))
    manipulation = ("keys Right Enter\nwait DATA MANIPULATION MENU\n"
                    "keys Right*3 Enter\nwait Input the source\nline 0\nline 1\n"
                    "wait Enter number of point at each end\nline 40\nwait Hit ENTER to continue.\nkeys Enter\n"
                    "wait DATA MANIPULATION MENU\nkeys Right*4 Enter\nwait Input the source\nline 1\nline 2\n"
                    "wait number of points in smooth\nline 7\nwait Hit ENTER to continue.\nkeys Enter\n"
                    "wait DATA MANIPULATION MENU\nkeys Left*8 Enter\nwait MAIN MENU\n")
    files = ("keys Left Enter\nwait FILE MENU\nkeys Right Right Enter\nwait FILE TYPE MENU\n"
             + file_type(2, "SMOOTH", 2) + file_type(3, "FLAT", 1) + file_type(0, "SMOOTH", 2)
             + "keys Left Enter\nwait FILE MENU\n")
    headless.run(START + load("SAMPLE", 0) + manipulation + files)
    read = "read B:\\SAMPLE.FLS"
    baseline = "Baseline adjust of array 0, 40 end points, points 0 to 999"
    smooth = "Smooth of array 1, 7 points, points 0 to 999"
    assert tavi.read(str(tmp_path / "SMOOTH.DSC")).history[:3] == [read, baseline, smooth]
    assert tavi.read(str(tmp_path / "FLAT.CSV")).history[:2] == [read, baseline]
    # The steps describe the samples: the module's own baseline and smooth give them.
    by_module = tavi.smooth(tavi.baseline(tavi.read(str(tmp_path / "SAMPLE.FLS")), 40), 7)
    assert list(tavi.read(str(tmp_path / "SMOOTH.DSC")).samples) == list(by_module.samples)
    assert tavi.read(str(tmp_path / "SMOOTH.FLS")).header["comment"] == HEADER["comment"]
    # Loaded back and written again as it came: the file's steps; smoothed again: its load too.
    load_smooth = ("keys Right Right Enter\nwait FILE MENU\nkeys Right Right Right Enter\n"
                   "wait Either no .FLS or no .ASC\nkeys Enter\nwait to load or RETURN to exit.\nline SMOOTH.DSC\n"
                   "wait Input the destination array\nline 5\nwait Hit RETURN to load files\nkeys Enter\n"
                   "wait Hit ENTER to continue.\nkeys Enter\nwait FILE MENU\n")
    headless.run(START + load_smooth + "keys Left Enter\nwait FILE TYPE MENU\n" + file_type(3, "AGAIN", 5))
    headless.run(START + load_smooth + "keys Left*4 Enter\nwait MAIN MENU\n"
                 "keys Right Enter\nwait DATA MANIPULATION MENU\nkeys Right*7 Enter\nwait Input the source\n"
                 "line 5\nline 6\nwait number of points in smooth\nline 5\nwait Hit ENTER to continue.\nkeys Enter\n"
                 "wait DATA MANIPULATION MENU\nkeys Left*8 Enter\nwait MAIN MENU\nkeys Left Enter\nwait FILE MENU\n"
                 "keys Right Right Enter\nwait FILE TYPE MENU\n" + file_type(3, "TWICE", 6))
    assert tavi.read(str(tmp_path / "AGAIN.CSV")).history[:-1] == [read, baseline, smooth]  # the module's read last
    assert tavi.read(str(tmp_path / "TWICE.CSV")).history[:5] == [
        read, baseline, smooth, "read B:\\SMOOTH.DSC", "Smooth of array 5, 5 points, points 0 to 999"]
