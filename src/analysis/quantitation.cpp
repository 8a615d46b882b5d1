#include "analysis/quantitation.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "parameters/field_axis.h"
#include "physics/constants.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

std::string format(const char* form, double v) { return formatted(form, v); }
std::string sci(double v) { return formatted("%.4E", v); }

// The inputs of one spectrum's corrected integral, as numbers the budget can move one at a time.
struct SideInputs {
  double integral = 0;
  double gain = 0;
  bool decibel = false;
  double conversion = 1;
  double scans = 1;
  double power = 0;
  double modulation = 0;
  double q = 0;
  double temperature = 0;
  double spinTerm = 0;
  double gTerm = 0;
  double diameter = 0;
  double fill = 0;
};

struct ChainInputs {
  SideInputs sample;
  SideInputs standard;
  bool againstStandard = true;
  double standardSpins = 0;
  double constant = 0;  // the calibration's
  double volume = 0;    // typed; 0: the tube's
  bool geometry = false;
  const ResonatorProfile* profile = nullptr;
};

double linearGain(const SideInputs& s) { return s.decibel ? std::pow(10.0, s.gain / 20) : s.gain; }

double geometryOf(const ChainInputs& in, const SideInputs& s) {
  return in.geometry ? geometryFactor(*in.profile, s.diameter, s.fill) : 1;
}

// ln of everything a spectrum's integral is divided by.
double logSensitivity(const ChainInputs& in, const SideInputs& s) {
  return std::log(linearGain(s)) + std::log(s.conversion) + std::log(s.scans) + 0.5 * std::log(s.power) +
         std::log(s.modulation) + std::log(s.q) - std::log(s.temperature) + std::log(s.spinTerm) +
         std::log(s.gTerm) + std::log(geometryOf(in, s));
}

double logCorrected(const ChainInputs& in, const SideInputs& s) {
  return std::log(s.integral) - logSensitivity(in, s);
}

double logConstant(const ChainInputs& in) {
  return in.againstStandard ? std::log(in.standardSpins) - logCorrected(in, in.standard)
                            : std::log(in.constant);
}

double logCount(const ChainInputs& in) { return logConstant(in) + logCorrected(in, in.sample); }

double volumeOf(const ChainInputs& in) {
  if (in.volume > 0) return in.volume;
  return std::numbers::pi * in.sample.diameter * in.sample.diameter / 4 * in.sample.fill;  // mm^3 = uL
}

double logConcentration(const ChainInputs& in) { return logCount(in) - std::log(volumeOf(in)); }

struct Source {
  std::string name;
  std::function<double&(ChainInputs&)> input;
  double error;
};

// The first-order effect of each source on a log quantity, by a central difference.
double logEffect(const ChainInputs& in, const Source& s, double (*f)(const ChainInputs&)) {
  ChainInputs up = in, down = in;
  const double x = s.input(up);
  const double h = std::max(std::fabs(x), std::fabs(s.error)) * 1e-6;
  s.input(up) = x + h;
  s.input(down) = x - h;
  return (f(up) - f(down)) / (2 * h) * s.error;
}

// g where the absorption is centred, or at the header's centre field where it has no centre
// within the sweep.
double gOf(const QuantitationSpectrum& q, const ValueIntegral& di) {
  const double low = q.header.fieldCenter - q.header.fieldSweep / 2.0, high = low + q.header.fieldSweep;
  const double field = di.centreField > low && di.centreField < high ? di.centreField : q.header.fieldCenter;
  return q.header.frequency * kGaussPerGigahertz / field;
}

SideInputs sideInputs(const QuantitationSpectrum& q, const ValueIntegral& di, GForm form) {
  const double integral = di.integral;
  const MeasurementConditions& c = q.conditions;
  SideInputs s;
  s.integral = integral;
  s.gain = c.gain.value;
  s.decibel = c.gainUnit == GainUnit::decibel;
  s.conversion = c.conversionTimeMs > 0 ? c.conversionTimeMs : 1;
  s.scans = c.scanRule == ScanRule::sum ? c.scans : 1;
  s.power = c.powerMw.value;
  s.modulation = c.modulationG.value;
  s.q = c.q.value;
  s.temperature = c.temperatureK.value;
  s.spinTerm = c.spin * (c.spin + 1);
  const double g = gOf(q, di);
  s.gTerm = form == GForm::g ? g / 2 : g * g / 4;
  s.diameter = c.innerDiameterMm.value;
  s.fill = c.fillHeightMm.value;
  return s;
}

// What a spectrum lacks for the chain, or "".
std::string lacking(const QuantitationSpectrum& q, const char* whose) {
  const MeasurementConditions& c = q.conditions;
  const std::string of = std::string(" of the ") + whose + " (" + q.label + ")";
  const ArrayHeader& h = q.header;
  if (h.fieldSweep == 0 || h.lastPoint <= 0) return "No field sweep" + of + ": nothing is counted.";
  if (h.frequency <= 0 || h.fieldCenter <= 0)
    return "No frequency or centre field" + of + " for its g: nothing is counted.";
  if (c.gainUnit == GainUnit::linear && !(c.gain.value > 0))
    return "No receiver gain" + of + ": nothing is counted.";
  if (!(c.powerMw.value > 0)) return "No power" + of + ": nothing is counted.";
  if (!(c.modulationG.value > 0)) return "No modulation amplitude" + of + ": nothing is counted.";
  if (!(c.q.value > 0)) return "No Q" + of + ": nothing is counted.";
  if (!(c.temperatureK.value > 0)) return "No temperature" + of + ": nothing is counted.";
  if (!(c.spin > 0)) return "No spin" + of + ": nothing is counted.";
  if (c.scans < 1) return "No number of scans" + of + ": nothing is counted.";
  if (c.conversionTimeMs < 0) return "A negative conversion time" + of + ": nothing is counted.";
  return "";
}

bool geometryGiven(const MeasurementConditions& c) {
  return c.innerDiameterMm.value > 0 || c.fillHeightMm.value > 0;
}
bool geometryWhole(const MeasurementConditions& c) {
  return c.innerDiameterMm.value > 0 && c.fillHeightMm.value > 0;
}

std::string withError(const std::string& value, double error, const char* form) {
  return error > 0 ? value + " +- " + format(form, error) : value;
}

std::string gainText(const MeasurementConditions& c) {
  if (c.gainUnit == GainUnit::decibel)
    return withError(format("%.1f", c.gain.value), c.gain.error, "%.1f") + " dB";
  return withError(sci(c.gain.value), c.gain.error, "%.1E");
}

// The checks before counting: each a warning line, the count still given.
void checkSpectrum(const QuantitationSpectrum& q, const ValueIntegral& di, const char* whose,
                   std::vector<std::string>& warnings) {
  if (di.endDifferenceError > 0 &&
      std::fabs(di.endDifference) > kSettledNoiseRatio * di.endDifferenceError)
    warnings.push_back(std::string(whose) + " not settled: absorption ends differ by " +
                       format("%.1f", std::fabs(di.endDifference) / di.endDifferenceError) + " x their noise");
  const double bm = q.conditions.modulationG.value;
  if (bm > 0 && di.widthPp < kModulationWidthRatio * bm)
    warnings.push_back(std::string(whose) + " overmodulated: width " + format("%.3g", di.widthPp) + " G = " +
                       format("%.2f", di.widthPp / bm) + " x modulation " + format("%.3g", bm) + " G (< 3)");
}

std::string trimmed(std::string_view t) {
  const size_t a = t.find_first_not_of(" \t");
  if (a == std::string_view::npos) return "";
  return std::string(t.substr(a, t.find_last_not_of(" \t") - a + 1));
}

}  // namespace

std::string formatted(const char* form, double value) {
  char text[48];
  std::snprintf(text, sizeof text, form, value);
  return text;
}

bool parseUncertain(std::string_view text, Uncertain& out) {
  std::string t = trimmed(text);
  std::string value = t, error;
  for (const std::string sign : {"+-", "\u00b1", "\xf1"}) {
    if (const size_t at = t.find(sign); at != std::string::npos) {
      value = trimmed(t.substr(0, at));
      error = trimmed(t.substr(at + sign.size()));
      if (error.empty()) return false;
      break;
    }
  }
  Uncertain u;
  if (value.empty() || !parseNumericAnswer(value, u.value) || !std::isfinite(u.value)) return false;
  if (!error.empty() && (!parseNumericAnswer(error, u.error) || !(u.error >= 0) || !std::isfinite(u.error)))
    return false;
  out = u;
  return true;
}

MeasurementConditions conditionsOfHeader(const ArrayHeader& h) {
  MeasurementConditions c;
  c.gain.value = h.recGain;
  c.powerMw.value = h.power;
  c.modulationG.value = h.modAmp;
  c.temperatureK.value = 295;
  return c;
}

Quantitation quantify(const QuantitationRequest& r) {
  Quantitation out;
  const bool againstStandard = r.standard.has_value();
  if (againstStandard == r.calibration.has_value()) {
    out.refusal = "A count is against a standard or a calibration: nothing is counted.";
    return out;
  }
  out.gForm = againstStandard ? r.gForm : r.calibration->gForm;

  const auto integralOf = [&](const QuantitationSpectrum& q, const char* whose, ValueIntegral& di) {
    di = valueIntegralOf({q.values, q.first, q.last, q.endPoints,
                          static_cast<double>(q.header.fieldSweep) / q.header.lastPoint, q.valueFactor,
                          q.header.fieldCenter - q.header.fieldSweep / 2.0});
    if (!di.valid) {
      out.refusal = "The range or the end points do not fit the " + std::string(whose) + " (" +
                    q.label + "): nothing is counted.";
      return false;
    }
    if (di.integral < 0) {
      out.refusal = std::string("the ") + whose + "'s double integral is negative: no signal, or a baseline to correct";
      return false;
    }
    if (di.integral == 0) {
      out.refusal = std::string("The ") + whose + "'s double integral is 0: nothing is counted.";
      return false;
    }
    return true;
  };

  if (const std::string l = lacking(r.sample, "sample"); !l.empty()) return out.refusal = l, out;
  if (againstStandard) {
    if (const std::string l = lacking(*r.standard, "standard"); !l.empty()) return out.refusal = l, out;
    if (!(r.standardSpins.value > 0)) {
      out.refusal = "No number of spins in the standard: nothing is counted.";
      return out;
    }
  }
  // The geometry is either in both spectra's chain or in neither.
  const bool sampleGeometry = geometryGiven(r.sample.conditions);
  const bool otherGeometry = againstStandard ? geometryGiven(r.standard->conditions) : r.calibration->geometryGiven;
  if (sampleGeometry != otherGeometry ||
      (sampleGeometry && (!geometryWhole(r.sample.conditions) ||
                          (againstStandard && !geometryWhole(r.standard->conditions))))) {
    out.refusal = "The tube's inner diameter and fill height are given for both spectra or for "
                  "neither: nothing is counted.";
    return out;
  }
  if (sampleGeometry && !r.profile) {
    out.refusal = "The tube's geometry needs a resonator profile: nothing is counted.";
    return out;
  }
  out.geometryGiven = sampleGeometry;

  if (!integralOf(r.sample, "sample", out.sampleIntegral)) return out;
  if (againstStandard) {
    out.standardIntegral.emplace();
    if (!integralOf(*r.standard, "standard", *out.standardIntegral)) return out;
  }

  ChainInputs in;
  in.againstStandard = againstStandard;
  in.geometry = sampleGeometry;
  in.profile = r.profile ? &*r.profile : nullptr;
  in.sample = sideInputs(r.sample, out.sampleIntegral, out.gForm);
  if (againstStandard) {
    in.standard = sideInputs(*r.standard, *out.standardIntegral, out.gForm);
    in.standardSpins = r.standardSpins.value;
  } else {
    in.constant = r.calibration->constant;
  }
  in.volume = r.volumeUl.value;

  // The sources, each on one input.
  std::vector<Source> sources;
  const auto side = [&](const char* whose, auto member, const QuantitationSpectrum& q,
                        const ValueIntegral& di) {
    const MeasurementConditions& c = q.conditions;
    const std::string w = whose;
    sources.push_back({w + " double integral: noise", [=](ChainInputs& x) -> double& { return (x.*member).integral; },
                       di.noiseError});
    sources.push_back({w + " double integral: baseline", [=](ChainInputs& x) -> double& { return (x.*member).integral; },
                       di.baselineError});
    const auto add = [&](const char* name, double SideInputs::*field, double error) {
      sources.push_back({w + " " + name, [=](ChainInputs& x) -> double& { return (x.*member).*field; }, error});
    };
    add("gain", &SideInputs::gain, c.gain.error);
    add("power", &SideInputs::power, c.powerMw.error);
    add("modulation", &SideInputs::modulation, c.modulationG.error);
    add("Q", &SideInputs::q, c.q.error);
    add("temperature", &SideInputs::temperature, c.temperatureK.error);
    if (in.geometry) {
      add("tube diameter", &SideInputs::diameter, c.innerDiameterMm.error);
      add("fill height", &SideInputs::fill, c.fillHeightMm.error);
    }
  };
  side("sample", &ChainInputs::sample, r.sample, out.sampleIntegral);
  const size_t sampleSources = sources.size();
  if (againstStandard) {
    side("standard", &ChainInputs::standard, *r.standard, *out.standardIntegral);
    sources.push_back({"standard spins", [](ChainInputs& x) -> double& { return x.standardSpins; },
                       r.standardSpins.error});
  } else {
    sources.push_back({"calibration " + r.calibration->name,
                       [](ChainInputs& x) -> double& { return x.constant; }, r.calibration->uncertainty});
  }
  const bool concentration = in.volume > 0 || in.geometry;
  if (in.volume > 0)
    sources.push_back({"volume", [](ChainInputs& x) -> double& { return x.volume; }, r.volumeUl.error});

  double countVariance = 0, concentrationVariance = 0, constantVariance = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    BudgetSource b;
    b.name = s.name;
    ChainInputs copy = in;
    b.value = s.input(copy);
    b.error = s.error;
    if (s.error > 0) {
      b.countEffect = logEffect(in, s, logCount);
      b.concentrationShare = concentration ? std::pow(logEffect(in, s, logConcentration), 2) : 0;
      if (againstStandard && i >= sampleSources && s.name != "volume")
        constantVariance += std::pow(logEffect(in, s, logConstant), 2);
    }
    b.countShare = b.countEffect * b.countEffect;
    countVariance += b.countShare;
    concentrationVariance += b.concentrationShare;
    out.budget.push_back(b);
  }
  for (BudgetSource& b : out.budget) {
    b.countShare = countVariance > 0 ? b.countShare / countVariance : 0;
    b.concentrationShare = concentrationVariance > 0 ? b.concentrationShare / concentrationVariance : 0;
    b.countEffect = std::fabs(b.countEffect);
  }

  out.sampleCorrected = std::exp(logCorrected(in, in.sample));
  if (againstStandard) out.standardCorrected = std::exp(logCorrected(in, in.standard));
  out.constant.value = std::exp(logConstant(in));
  out.constant.error = againstStandard ? out.constant.value * std::sqrt(constantVariance)
                                       : r.calibration->uncertainty;
  out.spins.value = std::exp(logCount(in));
  out.countRelativeError = std::sqrt(countVariance);
  out.spins.error = out.spins.value * out.countRelativeError;
  if (concentration) {
    out.volumeUl = volumeOf(in);
    out.volumeFromTube = !(in.volume > 0);
    const double molar = out.spins.value / kAvogadroConstant / (out.volumeUl * 1e-6);
    out.concentrationMicromolar = Uncertain{molar * 1e6, molar * 1e6 * std::sqrt(concentrationVariance)};
  }

  // The chain as the report shows it: each factor for both, and what it brings to the count.
  const QuantitationSpectrum& s = r.sample;
  const MeasurementConditions& cs = s.conditions;
  const SideInputs& is = in.sample;
  const SideInputs& it = in.standard;
  const MeasurementConditions none;
  const MeasurementConditions& ct = againstStandard ? r.standard->conditions : none;
  const auto row = [&](std::string name, std::string a, std::string b, double sampleFactor, double standardFactor) {
    out.chain.push_back({std::move(name), std::move(a), againstStandard ? std::move(b) : "",
                         (againstStandard ? standardFactor : 1) / sampleFactor});
  };
  const auto value = [&](const MeasurementConditions&, const Uncertain& u, const char* form, const char* unit) {
    return withError(format(form, u.value), u.error, form) + unit;
  };
  if (s.valueFactor != 1 || (againstStandard && r.standard->valueFactor != 1))
    out.chain.push_back({"values x", sci(s.valueFactor), againstStandard ? sci(r.standard->valueFactor) : "", 1});
  row("double integral", sci(out.sampleIntegral.integral),
      againstStandard ? sci(out.standardIntegral->integral) : "", 1 / is.integral, againstStandard ? 1 / it.integral : 1);
  row(cs.gainUnit == GainUnit::decibel || ct.gainUnit == GainUnit::decibel ? "gain (dB: 10^(dB/20))" : "gain",
      gainText(cs), gainText(ct), linearGain(is), againstStandard ? linearGain(it) : 1);
  const auto conversion = [](const MeasurementConditions& c) {
    return c.conversionTimeMs > 0 ? format("%.4g", c.conversionTimeMs) + " ms summed" : std::string("averaged");
  };
  row("conversion time", conversion(cs), conversion(ct), is.conversion, againstStandard ? it.conversion : 1);
  const auto timeConstant = [](const MeasurementConditions& c) {
    return c.timeConstantMs > 0 ? format("%.4g", c.timeConstantMs) + " ms" : std::string("-");
  };
  row("time constant", timeConstant(cs), timeConstant(ct), 1, 1);
  const auto scans = [](const MeasurementConditions& c) {
    return std::to_string(c.scans) + (c.scanRule == ScanRule::sum ? " summed" : " averaged");
  };
  row("scans", scans(cs), scans(ct), is.scans, againstStandard ? it.scans : 1);
  row("sqrt(power)", value(cs, cs.powerMw, "%.4g", " mW"), value(ct, ct.powerMw, "%.4g", " mW"),
      std::sqrt(is.power), againstStandard ? std::sqrt(it.power) : 1);
  row("modulation", value(cs, cs.modulationG, "%.4g", " G"), value(ct, ct.modulationG, "%.4g", " G"),
      is.modulation, againstStandard ? it.modulation : 1);
  row("Q", value(cs, cs.q, "%.5g", ""), value(ct, ct.q, "%.5g", ""), is.q, againstStandard ? it.q : 1);
  row("1/T (Curie)", value(cs, cs.temperatureK, "%.5g", " K"), value(ct, ct.temperatureK, "%.5g", " K"),
      1 / is.temperature, againstStandard ? 1 / it.temperature : 1);
  row("S(S+1)", format("%.4g", is.spinTerm), format("%.4g", it.spinTerm), is.spinTerm,
      againstStandard ? it.spinTerm : 1);
  row(std::string("g (as ") + gFormText(out.gForm) + ")", format("%.5f", gOf(s, out.sampleIntegral)),
      againstStandard ? format("%.5f", gOf(*r.standard, *out.standardIntegral)) : "",
      is.gTerm, againstStandard ? it.gTerm : 1);
  if (in.geometry) {
    const auto tube = [](const MeasurementConditions& c) {
      return format("%.3g", c.innerDiameterMm.value) + " x " + format("%.3g", c.fillHeightMm.value) + " mm";
    };
    row("geometry (" + r.profile->name + ")", tube(cs), tube(ct), geometryOf(in, is),
        againstStandard ? geometryOf(in, it) : 1);
  }
  if (againstStandard)
    out.chain.push_back({"standard spins", "", withError(sci(r.standardSpins.value), r.standardSpins.error, "%.1E"),
                         r.standardSpins.value});
  else
    out.chain.push_back({"calibration constant", "", withError(sci(r.calibration->constant),
                         r.calibration->uncertainty, "%.1E"), r.calibration->constant});

  // The checks.
  checkSpectrum(r.sample, out.sampleIntegral, "sample", out.warnings);
  if (againstStandard) checkSpectrum(*r.standard, *out.standardIntegral, "standard", out.warnings);
  const double otherPower = againstStandard ? r.standard->conditions.powerMw.value : r.calibration->powerMw;
  bool saturates = r.saturates;
  if (r.halfSaturationMw && *r.halfSaturationMw > 0 && r.inhomogeneity > 0) {
    const double linear = *r.halfSaturationMw * (std::pow(0.9, -2 / r.inhomogeneity) - 1);
    if (cs.powerMw.value > linear) {
      saturates = true;
      out.warnings.push_back("sample saturates: " + format("%.4g", cs.powerMw.value) + " mW is above " +
                             format("%.3g", linear) + " mW, 90 % of linear (P1/2 " +
                             format("%.3g", *r.halfSaturationMw) + " mW)");
    }
  }
  if (saturates && otherPower > 0 && std::fabs(cs.powerMw.value - otherPower) > 1e-9 * otherPower)
    out.warnings.push_back("powers differ (" + format("%.4g", cs.powerMw.value) + ", " + format("%.4g", otherPower) +
                           " mW) while a sample saturates: sqrt(P) fails");
  return out;
}

Calibration calibrationOf(const QuantitationRequest& request, const Quantitation& count,
                          const std::string& name, const std::string& date) {
  Calibration c;
  c.name = name;
  c.date = date;
  // The profile the geometry was taken against, or else the resonator the header names.
  c.resonator = request.profile ? request.profile->name
                                : request.standard ? request.standard->header.cavity.trimmed() : "";
  if (c.resonator.empty() || c.resonator == "?") c.resonator = "-";
  c.constant = count.constant.value;
  c.uncertainty = count.constant.error;
  c.gForm = count.gForm;
  c.geometryGiven = count.geometryGiven;
  if (request.standard) {
    c.powerMw = request.standard->conditions.powerMw.value;
    char spins[32];
    std::snprintf(spins, sizeof spins, "%.4E", request.standardSpins.value);
    c.standard = request.standard->label + ", " + spins + " spins";
  }
  return c;
}

}  // namespace tavi
