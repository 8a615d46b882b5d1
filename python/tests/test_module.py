"""The module against truths it did not compute: files written and read back, the values the
fixtures were written with, the synthetic spectra's own lines, numpy and scipy."""

import subprocess
import threading

import numpy as np
import pytest
from scipy.optimize import curve_fit
from scipy.signal import savgol_coeffs

import tavi
from conftest import BUILD, FIXTURES, HEADER, LINES, gaussian_derivative, lorentzian_derivative, synthetic


@pytest.mark.parametrize("name", ["OUT.FLS", "OUT.CSV", "OUT.DSC"])
def test_each_writer_gives_back_values_header_and_axis(name, tmp_path, spectrum):
    tavi.write(spectrum, str(tmp_path / name))
    back = tavi.read(str(tmp_path / name))
    assert np.array_equal(back.values, spectrum.values)
    for key, value in HEADER.items():
        assert back.header[key] == pytest.approx(value, rel=1e-6), key
    # The cursors' axis: point i at i / (points - 1) of the sweep about the centre.
    expected = 3350 + 100 * np.arange(1000) / 999
    assert np.allclose(back.field, expected, atol=1e-3)
    assert np.allclose(back.g, 9.5 * 714.4773 / expected, rtol=2e-5)


def test_the_readers_give_the_fixtures_values():
    plain = tavi.read(str(FIXTURES / "PLAIN.FLS"))
    assert plain.values.tolist() == [0, 12, -7, 32767, -32768]
    assert plain.header["comment"] == "Copper sulphate standard" and plain.header["frequency"] == 9.5
    complex_pair = tavi.read(str(FIXTURES / "bes3t" / "CPLX_LIT.DSC"))
    assert complex_pair.is_complex
    assert complex_pair.values.tolist() == [3 + 4j, -6 + 8j, 5 - 12j]
    assert complex_pair.part("magnitude").values.tolist() == [5, 10, 13]
    stack = tavi.read(str(FIXTURES / "bes3t" / "POWER.DSC"))
    assert stack.kind == "stack" and stack.values.tolist() == [[1, 2], [3, 4], [5, 6]]
    assert stack.block(2).values.tolist() == [5, 6]
    # Kept scans: the mean of the chosen rows, rounded halves to even.
    assert tavi.read(str(FIXTURES / "csv" / "RUN.scans.csv"), scans="0,2").values.tolist() == [0, 10, 14, -4]
    assert tavi.read(str(FIXTURES / "csv" / "RUN.scans.csv")).values.tolist() == [0, 3007, 3009, 2998]


# The spectrometers' own pairs, as esp/make_fixtures.py packed them: by either file of the pair,
# the values, the field axis (ESP's start and width, WinEPR's centre and width in mT) and the
# conditions every good pair shares.
@pytest.mark.parametrize("name, kind, values, centre, sweep", [
    ("ESP1D.par", "spectrum", [12, -7, 32767, -40000], 3400, 100),
    ("WIN1D.spc", "spectrum", [0.5, -1.25, 3, 100], 3400, 100),
    ("WIN2D.par", "stack", [[1, 2, 3], [-1, -2, -3]], 3400, 100),
    ("ESP2D.spc", "stack", [[1, 2], [3, 4], [5, 6]], 3400, 50),
])
def test_the_spectrometers_pairs_read_as_packed(name, kind, values, centre, sweep):
    s = tavi.read(str(FIXTURES / "esp" / name))
    assert s.kind == kind and s.values.tolist() == values
    h = s.header
    assert (h["field_center"], h["field_sweep"]) == (centre, sweep)
    assert (h["frequency"], h["power"], h["receiver_gain"], h["modulation_amplitude"]) == (9.5, 2.0, 2e4, 1.25)
    assert h["comment"] == "CuSO4, wet"
    points = len(values[0]) if kind == "stack" else len(values)
    assert s.field == pytest.approx(centre - sweep / 2 + sweep * np.arange(points) / (points - 1), abs=1e-3)
    if name == "WIN2D.par":
        assert s.y_axis[0:2] == ("Power", "mW") and s.y_axis[2].tolist() == pytest.approx([0.2, 20])


ESP = FIXTURES / "esp"


@pytest.mark.parametrize("path", [FIXTURES / "TRUNC.FLS", FIXTURES / "WORD.FLS", FIXTURES / "csv" / "RAGGED.CSV",
                                  FIXTURES / "NOSUCH.FLS", FIXTURES / "PLOT.PLT", ESP / "SHORT.par",
                                  ESP / "WRONGVAR.spc", ESP / "DOUBLE.par", ESP / "ODD.par", ESP / "NOSSY.par",
                                  ESP / "UNKNOWN.par", ESP / "ORPHAN.par"])
def test_a_file_refused_raises_the_converters_message(path, tmp_path):
    convert = subprocess.run([str(BUILD / "tavi-convert"), str(path), str(tmp_path / "OUT.CSV")],
                             capture_output=True, text=True)
    assert convert.returncode != 0
    with pytest.raises(tavi.TaviError) as refused:
        tavi.read(str(path))
    assert str(refused.value) in convert.stderr


def test_values_beyond_16_bits_are_scaled_as_the_file_menu_reads_them():
    s = tavi.Spectrum(np.array([0.5, -1.25, 100000.0]))
    assert s.samples.tolist() == [0, 0, 32767]
    assert s.scale_factor == pytest.approx(100000 / 32767, rel=1e-6)


def test_smoothing_weights_are_savitzky_golay_integers():
    assert tavi.smoothing_weights(3)[0].tolist() == [1, 2, 1]
    for points in range(5, 26, 2):
        weights, normaliser = tavi.smoothing_weights(points)
        assert np.allclose(weights / normaliser, savgol_coeffs(points, 2), atol=1e-12), points
    assert len(tavi.smoothing_weights(6)[0]) == 5  # an even count one less


# Gaussian lines well inside 16 bits: (centre G, peak-to-peak width G, area counts x G^2).
GAUSSIAN_LINES = [(3380.0, 2.0, 5e4), (3400.0, 2.5, 6e4), (3420.0, 2.0, 5e4)]


def test_baseline_takes_the_sloping_line_off(spectrum):
    # Gaussian lines, whose tails are nothing at the ends.
    clean = synthetic(noise=0, lines=GAUSSIAN_LINES, shape=gaussian_derivative)
    flat = tavi.baseline(clean, end_points=40)
    lines = sum(gaussian_derivative(clean.field, *line) for line in GAUSSIAN_LINES)
    assert np.abs(flat.values - lines).max() < 3
    assert flat.header == clean.header and flat.history[-1] == "baseline 40 end points, points 0 to 999"


def test_integrals_against_numpy(spectrum):
    integral, factor = tavi.integrate(spectrum)
    sums = np.cumsum(spectrum.values) - spectrum.values[0]
    assert factor == pytest.approx((sums.max() - sums.min()) / 32767, rel=1e-4)
    assert np.abs(integral.values - sums / factor).max() < 2
    # The double integral in G^2 of lines on a baseline is the lines' area (Gaussian lines, whole
    # within the sweep).
    d = tavi.double_integral(synthetic(lines=GAUSSIAN_LINES, shape=gaussian_derivative), end_points=40)
    assert d.unit == "counts x G^2"
    assert d.value == pytest.approx(sum(area for _, _, area in GAUSSIAN_LINES), rel=0.03)


def test_peaks_against_numpy(spectrum):
    p = tavi.peaks(spectrum, first=100, last=500)
    part = spectrum.values[100:501]
    assert (p.maximum, p.maximum_at) == (part.max(), 100 + part.argmax())
    assert (p.minimum, p.minimum_at) == (part.min(), 100 + part.argmin())


def three_lines(field, *p):
    out = p[9] + p[10] * (field - 3400)
    for k in range(3):
        out = out + lorentzian_derivative(field, *p[3 * k:3 * k + 3])
    return out


def test_line_fit_finds_the_lines_and_agrees_with_scipy(spectrum):
    fit = tavi.fit_lines(spectrum, lines=3, shape="lorentzian")
    start = [v for line in LINES for v in line] + [0, 0]
    best, covariance = curve_fit(three_lines, spectrum.field, spectrum.values, p0=start)
    errors = np.sqrt(np.diag(covariance))
    for k, (centre, width, area) in enumerate(LINES):
        line = fit.lines[k]
        assert line.centre.value == pytest.approx(centre, abs=4 * line.centre.error)
        assert line.width.value == pytest.approx(width, abs=4 * line.width.error)
        assert line.area.value == pytest.approx(area, abs=4 * line.area.error)
        assert line.g.value == pytest.approx(9.5 * 714.4773 / line.centre.value, rel=1e-5)
        for fitted, i in ((line.centre, 0), (line.width, 1), (line.area, 2)):
            assert fitted.value == pytest.approx(best[3 * k + i], abs=0.01 * errors[3 * k + i])
            assert fitted.error == pytest.approx(errors[3 * k + i], rel=0.01)
    assert fit.baseline.slope.value == pytest.approx(best[10], abs=0.01 * errors[10])
    assert np.allclose(fit.curve + fit.residual, spectrum.values)
    assert fit.residual_rms == pytest.approx(20, rel=0.1)


def test_hyperfine_fit_finds_a_nitrogen_triplet():
    a = 15.5
    triplet = synthetic(lines=[(3400 - a, 1.5, 2e5), (3400, 1.5, 2e5), (3400 + a, 1.5, 2e5)], noise=10)
    fit = tavi.fit_hyperfine(triplet, [(1, 1.0, 15.0)], shape="lorentzian")
    assert fit.couplings[0].gauss.value == pytest.approx(a, abs=4 * fit.couplings[0].gauss.error + 1e-3)
    assert fit.centre.value == pytest.approx(3400, abs=4 * fit.centre.error + 1e-3)
    assert fit.area.value == pytest.approx(6e5, rel=0.02)
    # a in MHz: a g muB / h, 1.39962 MHz per G at g = 1.
    assert fit.couplings[0].megahertz.value == pytest.approx(a * fit.g.value * 1.3996245, rel=1e-3)


def test_spin_count_follows_the_areas_and_the_conditions():
    sample = synthetic(lines=[(3400, 3.0, 8e5)], noise=5)
    standard = synthetic(lines=[(3400, 3.0, 4e5)], noise=5, seed=3,
                         header=dict(HEADER, receiver_gain=40000.0, power=8.0))
    count = tavi.spin_count(sample, standard, standard_spins=1e16, end_points=40, volume=100)
    # Twice the area at half the gain and a quarter of the power: 2 x 2 x 2 spins a spin of the standard.
    assert count.spins == pytest.approx(8e16, rel=0.03)
    assert count.concentration == pytest.approx(8e16 / 6.02214076e23 / 100e-6 * 1e6, rel=0.03)


def test_signal_to_noise_against_numpy(spectrum):
    sn = tavi.signal_to_noise(spectrum, noise_first=0, noise_last=199)
    noise = spectrum.values[:200]
    points = np.arange(200)
    residual = noise - np.polyval(np.polyfit(points, noise, 1), points)
    assert sn.noise == pytest.approx(np.sqrt(np.mean(residual ** 2)), rel=1e-6)
    assert sn.signal == spectrum.values.max() - spectrum.values.min()
    assert sn.ratio == pytest.approx(sn.signal / sn.noise)


def no_field():
    return tavi.Spectrum(synthetic().values)


@pytest.mark.parametrize("call, error, message", [
    (lambda s: tavi.fit_lines(no_field()), tavi.TaviError, "Field axis not set"),
    (lambda s: tavi.fit_lines(s, lines=5), ValueError, "lines must lie from 1 to 4"),
    (lambda s: tavi.fit_lines(s, shape="voigt"), ValueError, "shape is"),
    (lambda s: tavi.fit_lines(s, first=10, last=11), tavi.TaviError, "Too few points"),
    (lambda s: tavi.baseline(s, end_points=600), ValueError, "end_points must lie from 1 to 498"),
    (lambda s: tavi.baseline(s, end_points=1, first=5, last=7), tavi.TaviError, "too close together"),
    (lambda s: tavi.peaks(s, first=0, last=1000), ValueError, "do not lie within the spectrum's points 0 to 999"),
    (lambda s: tavi.spin_count(s, tavi.Spectrum(s.values, dict(HEADER, receiver_gain=0)), 1e15, 40),
     tavi.TaviError, "Receiver gain of the standard is not set"),
    (lambda s: tavi.signal_to_noise(s, noise_first=0, noise_last=1), tavi.TaviError, "fewer than 3 points"),
    (lambda s: tavi.read(str(FIXTURES / "bes3t" / "POWER.DSC")).samples, tavi.TaviError, "a stack of 3 spectra"),
    (lambda s: tavi.write(s, "/nonexistent-folder/OUT.FLS"), tavi.TaviError, "cannot be written"),
    (lambda s: tavi.write(s, "OUT.txt"), tavi.TaviError, "not a kind this converter writes"),
    (lambda s: tavi.read("RUN.scans.csv", scans="3-"), ValueError, "scans are indices"),
])
def test_refusals_say_why(call, error, message, spectrum):
    with pytest.raises(error, match=message):
        call(spectrum)


def test_fits_let_other_threads_run(spectrum):
    """While a fit runs another thread goes on: the fit does not hold the interpreter."""
    long = synthetic(points=16000, lines=[(3380 + 10 * k, 1.0, 1e5) for k in range(4)])
    done = threading.Event()
    steps = 0

    def fit():
        for _ in range(3):
            tavi.fit_lines(long, lines=4, shape="pseudo-voigt")
        done.set()

    worker = threading.Thread(target=fit)
    worker.start()
    while not done.is_set():
        steps += 1
    worker.join()
    # Holding the interpreter, the fits would leave this loop a few turns at most.
    assert steps > 1000


def test_power_saturation_series_finds_the_half_saturation_power():
    """Spectra whose area follows sqrt(P) / (1 + P / P_half)^(b/2), P_half 5 mW, b 1."""
    powers = [0.2, 0.5, 1, 2, 5, 10, 20, 50, 100]
    spectra = []
    for k, p in enumerate(powers):
        area = 2e5 * np.sqrt(p) / (1 + p / 5.0) ** 0.5
        spectra.append(synthetic(lines=[(3400.0, 3.0, area)], noise=3, seed=40 + k, header=dict(HEADER, power=p)))
    fit = tavi.fit_series(spectra, "power", end_points=40)
    assert [pt.quantity for pt in fit.points] == pytest.approx(powers)
    figures = {f.name: f.estimate for f in fit.models[0].figures}
    half = next(v for name, v in figures.items() if name.startswith("P1/2"))
    assert half.value == pytest.approx(5.0, abs=4 * half.error + 0.25)
    assert fit.models[0].covariance.shape == (len(figures), len(figures))
    with pytest.raises(ValueError, match="give the quantities"):
        tavi.fit_series(spectra, "temperature")
