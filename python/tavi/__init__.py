"""The TAVI workstation's files, operations, fits and counts, for Python.

The same code as the program's menus: a double integral, fit or spin count computed here gives
the numbers the program shows for the same file.

    import tavi
    s = tavi.read("SAMPLE.FLS")
    flat = tavi.baseline(s, end_points=20)
    print(tavi.double_integral(flat, end_points=20).value)
    fit = tavi.fit_lines(flat, lines=3, shape="lorentzian")
"""

from ._tavi import (  # noqa: F401
    BudgetSource,
    Calibration,
    ChainFactor,
    DoubleIntegral,
    Estimate,
    FittedBaseline,
    FittedCoupling,
    FittedLine,
    HyperfineFit,
    LineFit,
    Peaks,
    Quantitation,
    SeriesFigure,
    SeriesFit,
    SeriesModel,
    SeriesPoint,
    SignalNoise,
    SpinCount,
    Spectrum,
    TaviError,
    Uncertain,
    Verdict,
    __version__,
    baseline,
    double_integral,
    fit_hyperfine,
    fit_lines,
    fit_series,
    integrate,
    peaks,
    picture,
    quantify,
    read,
    read_calibration,
    set_fit_threads,
    signal_to_noise,
    smooth,
    smoothing_weights,
    spin_count,
    write,
)
