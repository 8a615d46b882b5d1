# Type hints of the tavi module (its functions and classes live in tavi._tavi).
from typing import Iterator, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

__version__: str

class TaviError(Exception): ...

class Spectrum:
    def __init__(self, values: npt.ArrayLike, header: Optional[dict] = ...) -> None: ...
    values: np.ndarray
    header: dict
    @property
    def points(self) -> int: ...
    @property
    def blocks(self) -> int: ...
    @property
    def kind(self) -> str: ...
    @property
    def is_complex(self) -> bool: ...
    @property
    def field(self) -> Optional[np.ndarray]: ...
    @property
    def g(self) -> Optional[np.ndarray]: ...
    @property
    def x_axis(self) -> Optional[tuple[str, str, np.ndarray]]: ...
    @property
    def y_axis(self) -> Optional[tuple[str, str, np.ndarray]]: ...
    @property
    def source(self) -> str: ...
    @property
    def sample(self) -> str: ...
    @property
    def notes(self) -> list[str]: ...
    @property
    def history(self) -> list[str]: ...
    @property
    def samples(self) -> np.ndarray: ...
    @property
    def scale_factor(self) -> Optional[float]: ...
    def block(self, k: int) -> Spectrum: ...
    def part(self, name: str) -> Spectrum: ...

def read(path: str, scans: Optional[str] = ...) -> Spectrum: ...
def write(spectrum: Spectrum, path: str, axis: str = ..., scale: bool = ..., part: str = ...) -> list[str]: ...

def baseline(spectrum: Spectrum, end_points: int, first: Optional[int] = ..., last: Optional[int] = ...) -> Spectrum: ...
def integrate(spectrum: Spectrum, first: Optional[int] = ..., last: Optional[int] = ...) -> tuple[Spectrum, float]: ...
def smooth(spectrum: Spectrum, points: float, first: Optional[int] = ..., last: Optional[int] = ...) -> Spectrum: ...
def smoothing_weights(points: float) -> tuple[np.ndarray, int]: ...

class DoubleIntegral:
    @property
    def value(self) -> float: ...
    @property
    def unit(self) -> str: ...
    @property
    def f1(self) -> float: ...
    @property
    def f2(self) -> float: ...
    @property
    def product(self) -> float: ...

def double_integral(spectrum: Spectrum, end_points: int, first: Optional[int] = ..., last: Optional[int] = ...) -> DoubleIntegral: ...

class Peaks:
    maximum: int
    maximum_at: int
    minimum: int
    minimum_at: int

def peaks(spectrum: Spectrum, first: Optional[int] = ..., last: Optional[int] = ...) -> Peaks: ...

class Estimate:
    value: float
    error: float
    at_bound: bool
    def __iter__(self) -> Iterator[float]: ...

class FittedBaseline:
    offset: Estimate
    slope: Estimate

class FittedLine:
    centre: Estimate
    g: Estimate
    width: Estimate
    area: Estimate
    fraction: Estimate

class Verdict:
    @property
    def kind(self) -> str: ...
    noise: float
    reduced_chi_square: float
    ratio: float
    significance: float
    line: str

class _Curves:
    @property
    def verdict(self) -> Verdict: ...
    @property
    def names(self) -> list[str]: ...
    @property
    def covariance(self) -> np.ndarray: ...
    @property
    def baseline_curve(self) -> np.ndarray: ...
    another_minimum: str
    @property
    def curve(self) -> np.ndarray: ...
    @property
    def residual(self) -> np.ndarray: ...
    @property
    def residual_rms(self) -> float: ...
    @property
    def points(self) -> int: ...
    @property
    def iterations(self) -> int: ...
    baseline: FittedBaseline

class LineFit(_Curves):
    lines: list[FittedLine]

class FittedCoupling:
    gauss: Estimate
    megahertz: Estimate

class HyperfineFit(_Curves):
    centre: Estimate
    g: Estimate
    width: Estimate
    area: Estimate
    fraction: Estimate
    couplings: list[FittedCoupling]

def set_fit_threads(threads: int) -> None: ...
def fit_lines(spectrum: Spectrum, lines: int = ..., shape: str = ..., starts: Optional[Sequence[dict]] = ...,
              first: Optional[int] = ..., last: Optional[int] = ..., max_iterations: int = ...) -> LineFit: ...
def fit_hyperfine(spectrum: Spectrum, groups: Sequence[tuple[int, float, float]], shape: str = ...,
                  centre: float = ..., width: float = ..., fraction: float = ..., first: Optional[int] = ...,
                  last: Optional[int] = ..., max_iterations: int = ...) -> HyperfineFit: ...

class SpinCount:
    spins: float
    concentration: Optional[float]
    sample_integral: DoubleIntegral
    standard_integral: DoubleIntegral
    sample_value_integral: float
    standard_value_integral: float
    sample_g: float
    standard_g: float

def spin_count(sample: Spectrum, standard: Spectrum, standard_spins: float, end_points: int,
               first: Optional[int] = ..., last: Optional[int] = ..., spin: float = ..., standard_spin: float = ...,
               temperature_ratio: float = ..., q_ratio: float = ..., volume: Optional[float] = ...) -> SpinCount: ...

class Uncertain:
    value: float
    error: float
    def __iter__(self) -> Iterator[float]: ...

class Calibration:
    name: str
    date: str
    resonator: str
    constant: float
    uncertainty: float
    @property
    def g_form(self) -> str: ...
    geometry_given: bool
    power: float
    standard: str
    @property
    def text(self) -> str: ...

class ChainFactor:
    name: str
    sample: str
    standard: str
    ratio: float

class BudgetSource:
    name: str
    value: float
    error: float
    count_effect: float
    count_share: float
    concentration_share: float

class Quantitation:
    @property
    def spins(self) -> Uncertain: ...
    @property
    def relative_error(self) -> float: ...
    @property
    def concentration(self) -> Optional[Uncertain]: ...
    @property
    def constant(self) -> Uncertain: ...
    @property
    def double_integral(self) -> float: ...
    @property
    def corrected(self) -> float: ...
    @property
    def chain(self) -> list[ChainFactor]: ...
    @property
    def budget(self) -> list[BudgetSource]: ...
    @property
    def warnings(self) -> list[str]: ...
    @property
    def report(self) -> list[str]: ...
    @property
    def csv(self) -> str: ...

_Figure = Union[float, tuple[float, float]]

def read_calibration(path: str) -> Calibration: ...
def quantify(sample: Spectrum, calibration: Optional[str] = ..., standard: Optional[Spectrum] = ...,
             standard_spins: Optional[_Figure] = ..., end_points: Optional[int] = ..., first: Optional[int] = ...,
             last: Optional[int] = ..., q: Optional[_Figure] = ..., temperature: Optional[_Figure] = ...,
             spin: Optional[float] = ..., standard_q: Optional[_Figure] = ...,
             standard_temperature: Optional[_Figure] = ..., standard_spin: Optional[float] = ...,
             volume: Optional[_Figure] = ...) -> Quantitation: ...

class SignalNoise:
    signal: float
    noise: float
    ratio: float

def signal_to_noise(spectrum: Spectrum, first: Optional[int] = ..., last: Optional[int] = ...,
                    noise_first: Optional[int] = ..., noise_last: Optional[int] = ...) -> SignalNoise: ...

def picture(spectrum: Spectrum, path: str, curve: Optional[npt.ArrayLike] = ..., curve_first: int = ...) -> None: ...

class SeriesPoint:
    index: int
    quantity: float
    value: float
    uncertainty: float
    width: float

class SeriesFigure:
    name: str
    unit: str
    estimate: Estimate

class SeriesModel:
    name: str
    formula: str
    usable: bool
    figures: list[SeriesFigure]
    @property
    def covariance(self) -> np.ndarray: ...
    @property
    def curve(self) -> np.ndarray: ...
    @property
    def residual(self) -> np.ndarray: ...
    residual_rms: float
    @property
    def verdict(self) -> str: ...

class SeriesFit:
    points: list[SeriesPoint]
    models: list[SeriesModel]
    derived: list[SeriesFigure]
    @property
    def csv(self) -> str: ...

def fit_series(spectra: Sequence[Spectrum], kind: str, quantities: Optional[Sequence[float]] = ...,
               measure: str = ..., end_points: int = ..., first: Optional[int] = ...,
               last: Optional[int] = ...) -> SeriesFit: ...
