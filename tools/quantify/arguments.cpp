#include "quantify/arguments.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "analysis/quantitation_report.h"
#include "interchange/conversion.h"
#include "interchange/workstation_files.h"
#include "platform/files/files.h"
#include "platform/text/numbers.h"

namespace tavi::quantify_tool {
namespace {

std::string lower(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// text without `word` at its end (any case); said tells whether it was there.
std::string withoutWord(const std::string& text, const std::string& word, bool& said) {
  const std::string l = lower(text);
  said = l.size() > word.size() && l.compare(l.size() - word.size(), word.size(), word) == 0;
  return said ? text.substr(0, text.size() - word.size()) : text;
}

struct Option {
  const char* name;
  const char* value;  // "" for none
  const char* help;
  // Takes the value; false with the reason.
  std::function<bool(Options&, const std::string&, std::string&)> take;
};

bool uncertain(const std::string& option, const std::string& v, double low, Uncertain& out, std::string& error) {
  if (parseUncertain(v, out) && out.value >= low) return true;
  error = option + " wants a number from " + interchange::shortestText(low) + " (+- its error), not " + v;
  return false;
}

bool plain(const std::string& option, const std::string& v, double low, double& out, std::string& error) {
  if (parseNumericAnswer(v, out) && !v.empty() && out >= low && std::isfinite(out)) return true;
  error = option + " wants a number from " + interchange::shortestText(low) + ", not " + v;
  return false;
}

// The options of one spectrum: the sample's as NAME, the standard's as --standard-NAME.
void sideOptions(std::vector<Option>& table, bool standard) {
  const auto side = [standard](Options& o) -> SideOptions& { return standard ? o.standardSide : o.sampleSide; };
  const std::string prefix = standard ? "--standard-" : "--";
  static std::vector<std::string> texts;  // the names and helps the table points into
  texts.reserve(64);
  const auto text = [](std::string t) {
    texts.push_back(std::move(t));
    return texts.back().c_str();
  };
  const auto add = [&](const char* name, const char* value, const char* help,
                       std::function<bool(SideOptions&, const std::string&, const std::string&, std::string&)> f) {
    const char* option = text(prefix + name);
    table.push_back({option, value, standard ? text("as --" + std::string(name) + ", of the standard") : text(help),
                     [=](Options& o, const std::string& v, std::string& e) { return f(side(o), option, v, e); }});
  };
  add("gain", "G[dB]", "the sample's gain, dB after it if in dB (header's)",
      [](SideOptions& s, const std::string& o, const std::string& v, std::string& e) {
        bool dB = false;
        Uncertain u;
        if (!uncertain(o, withoutWord(v, "db", dB), -1e9, u, e)) return false;
        s.gain = u;
        s.gainInDecibels = dB;
        return true;
      });
  add("scans", "N[sum]", "its scans, sum after it if summed (1, averaged)",
      [](SideOptions& s, const std::string& o, const std::string& v, std::string& e) {
        bool sum = false;
        double n = 0;
        if (!plain(o, withoutWord(v, "sum", sum), 1, n, e)) return false;
        s.scans = static_cast<int>(std::lround(n));
        s.scansSummed = sum;
        return true;
      });
  add("conversion-time", "MS", "its conversion time, where conversions sum",
      [](SideOptions& s, const std::string& o, const std::string& v, std::string& e) {
        double t = 0;
        return plain(o, v, 0, t, e) && (s.conversionTimeMs = t, true);
      });
  add("time-constant", "MS", "its time constant (shown; no factor)",
      [](SideOptions& s, const std::string& o, const std::string& v, std::string& e) {
        double t = 0;
        return plain(o, v, 0, t, e) && (s.timeConstantMs = t, true);
      });
  const auto uncertainOption = [&](const char* name, const char* value, const char* help,
                                   std::optional<Uncertain> SideOptions::*field) {
    add(name, value, help, [field](SideOptions& s, const std::string& o, const std::string& v, std::string& e) {
      Uncertain u;
      return uncertain(o, v, 0, u, e) && (s.*field = u, true);
    });
  };
  uncertainOption("power", "MW", "its microwave power (header's)", &SideOptions::power);
  uncertainOption("modulation", "G", "its modulation amplitude (header's)", &SideOptions::modulation);
  uncertainOption("q", "Q", "its loaded quality factor (1)", &SideOptions::q);
  uncertainOption("temperature", "K", "its temperature (295)", &SideOptions::temperature);
  add("spin", "S", "its spin (1/2)", [](SideOptions& s, const std::string& o, const std::string& v, std::string& e) {
    double x = 0;
    return plain(o, v, 0.5, x, e) && (s.spin = x, true);
  });
  uncertainOption("tube-diameter", "MM", "its tube's inner diameter (no geometry)", &SideOptions::innerDiameter);
  uncertainOption("fill-height", "MM", "its fill height in the tube", &SideOptions::fillHeight);
}

const std::vector<Option>& table() {
  static const std::vector<Option> options = [] {
    std::vector<Option> t = {
        {"--standard", "FILE", "the standard's spectrum",
         [](Options& o, const std::string& v, std::string&) { return o.standard = v, true; }},
        {"--spins", "N", "the spins in the standard (+- their error)",
         [](Options& o, const std::string& v, std::string& e) {
           Uncertain u;
           return uncertain("--spins", v, 0, u, e) && (o.spins = u, true);
         }},
        {"--calibration", "FILE", "count against a calibration file instead",
         [](Options& o, const std::string& v, std::string&) { return o.calibration = v, true; }},
        {"--make-calibration", "FILE", "keep the standard as a calibration in FILE",
         [](Options& o, const std::string& v, std::string&) { return o.makeCalibration = v, true; }},
        {"--calibration-name", "NAME", "the name of that calibration (FILE's)",
         [](Options& o, const std::string& v, std::string&) { return o.calibrationName = v, true; }},
        {"--points", "A:B", "the points counted, in both files (all)",
         [](Options& o, const std::string& v, std::string& e) {
           const size_t colon = v.find(':');
           double a = 0, b = 0;
           if (colon == std::string::npos || !plain("--points", v.substr(0, colon), 0, a, e) ||
               !plain("--points", v.substr(colon + 1), 0, b, e) || b <= a) {
             e = "--points wants FIRST:LAST, LAST above FIRST, not " + v;
             return false;
           }
           o.first = static_cast<int>(a), o.last = static_cast<int>(b);
           return true;
         }},
        {"--end-points", "N", "points at each end for the baselines (a 20th)",
         [](Options& o, const std::string& v, std::string& e) {
           double n = 0;
           return plain("--end-points", v, 1, n, e) && (o.endPoints = static_cast<int>(n), true);
         }},
    };
    sideOptions(t, false);
    sideOptions(t, true);
    const std::vector<Option> rest = {
        {"--g-form", "g/2|g^2", "the g-dependence of the intensity (g/2)",
         [](Options& o, const std::string& v, std::string& e) {
           if (v != "g/2" && v != "g^2") return e = "--g-form wants g/2 or g^2, not " + v, false;
           o.gForm = v == "g/2" ? GForm::g : GForm::gSquared;
           return true;
         }},
        {"--profile", "NAME|FILE", "resonator profile: TE102, TE011 or a file (TE102)",
         [](Options& o, const std::string& v, std::string&) { return o.profile = v, true; }},
        {"--saturates", "", "a sample saturates: warn where the powers differ",
         [](Options& o, const std::string&, std::string&) { return o.saturates = true; }},
        {"--half-saturation", "MW", "the sample's P1/2 from its power series",
         [](Options& o, const std::string& v, std::string& e) {
           double x = 0;
           return plain("--half-saturation", v, 0, x, e) && (o.halfSaturation = x, true);
         }},
        {"--inhomogeneity", "B", "its b: 1 inhomogeneous (default), 3 homogeneous",
         [](Options& o, const std::string& v, std::string& e) {
           return plain("--inhomogeneity", v, 0, o.inhomogeneity, e);
         }},
        {"--volume", "UL", "the sample's volume (the tube's filled volume)",
         [](Options& o, const std::string& v, std::string& e) {
           Uncertain u;
           return uncertain("--volume", v, 0, u, e) && (o.volume = u, true);
         }},
        {"--csv", "", "the report as CSV, one record a row",
         [](Options& o, const std::string&, std::string&) { return o.csv = true; }},
        {"--help", "", "show this help and exit", [](Options& o, const std::string&, std::string&) { return o.help = true; }},
        {"--version", "", "show the version and exit",
         [](Options& o, const std::string&, std::string&) { return o.version = true; }},
    };
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
  }();
  return options;
}

// A quantity given for one spectrum alone holds for the other too, without its error, so that
// the ratio carries that error once.
template <typename T>
void mirror(std::optional<T>& a, std::optional<T>& b) {
  if (a && !b) b = a;
  if (b && !a) a = b;
}
void mirror(std::optional<Uncertain>& a, std::optional<Uncertain>& b) {
  if (a && !b) b = Uncertain{a->value, 0};
  if (b && !a) a = Uncertain{b->value, 0};
}

MeasurementConditions conditionsOf(const ArrayHeader& h, const SideOptions& s) {
  MeasurementConditions c = conditionsOfHeader(h);
  c.q.value = 1;
  if (s.gain) c.gain = *s.gain, c.gainUnit = s.gainInDecibels ? GainUnit::decibel : GainUnit::linear;
  if (s.scans) c.scans = *s.scans, c.scanRule = s.scansSummed ? ScanRule::sum : ScanRule::mean;
  if (s.conversionTimeMs) c.conversionTimeMs = *s.conversionTimeMs;
  if (s.timeConstantMs) c.timeConstantMs = *s.timeConstantMs;
  if (s.power) c.powerMw = *s.power;
  if (s.modulation) c.modulationG = *s.modulation;
  if (s.q) c.q = *s.q;
  if (s.temperature) c.temperatureK = *s.temperature;
  if (s.spin) c.spin = *s.spin;
  if (s.innerDiameter) c.innerDiameterMm = *s.innerDiameter;
  if (s.fillHeight) c.fillHeightMm = *s.fillHeight;
  return c;
}

bool readSpectrum(const std::string& file, const Options& o, const SideOptions& side, QuantitationSpectrum& out,
                  std::string& error) {
  interchange::Spectra s;
  std::vector<std::string> notes;
  if (!interchange::readAnyFile(file, nullptr, s, error, notes)) return false;
  if (!s.hasFieldAxis() || s.header.fieldSweep == 0) {
    error = file + ": no field axis (a centre field and a sweep) to integrate over";
    return false;
  }
  out.label = file;
  out.header = s.header;
  // The first block: a spectrum with its markers, or a stack's first row.
  out.valueFactor = interchange::valueFactorOf(s.header);
  for (int i = 0; i < s.points; ++i) out.values.push_back(s.block(0)[i] * out.valueFactor);
  const int last = s.points - 1;
  out.first = o.first < 0 ? 0 : std::min(o.first, last);
  out.last = o.last < 0 ? last : std::min(o.last, last);
  out.endPoints = o.endPoints > 0 ? o.endPoints : std::max(1, (out.last - out.first + 1) / 20);
  out.conditions = conditionsOf(s.header, side);
  return true;
}

bool readText(const std::string& file, std::string& text, std::string& error) {
  if (const ErrorNumber e = readRegularFile(std::filesystem::absolute(file), 1 << 20, text)) {
    error = file + (e == kFileNotFound ? ": no such file" : ": not a regular file of at most 1 MiB, or unreadable");
    return false;
  }
  return true;
}

}  // namespace

std::string usageText() {
  std::string t =
      "usage: tavi-quantify SAMPLE (--standard FILE --spins N | --calibration FILE)\n"
      "                     [options]\n"
      "       tavi-quantify --help | --version\n"
      "Counts the spins of SAMPLE (any file tavi-convert reads) against a standard\n"
      "file or a calibration: every factor of the chain, the uncertainty budget and\n"
      "the checks. A number may carry its error: --q 4000+-200.\n\n"
      "options:\n";
  for (const Option& o : table()) {
    std::string left = std::string("  ") + o.name + (*o.value ? std::string(" ") + o.value : "");
    if (left.size() < 30) left.append(30 - left.size(), ' ');
    else left += "\n" + std::string(30, ' ');
    t += left + o.help + "\n";
  }
  return t;
}

int parseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
  o = Options{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h") {
      o.help = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      if (!o.sample.empty()) {
        error = "give one sample file";
        return kBadArguments;
      }
      o.sample = a;
      continue;
    }
    const auto option = std::find_if(table().begin(), table().end(), [&](const Option& x) { return a == x.name; });
    if (option == table().end()) {
      error = "unknown option " + a;
      return kBadArguments;
    }
    std::string value;
    if (*option->value) {
      if (i + 1 >= args.size()) {
        error = a + " wants " + option->value;
        return kBadArguments;
      }
      value = args[++i];
    }
    if (!option->take(o, value, error)) return kBadArguments;
  }
  if (o.help || o.version) return kCounted;
  if (o.sample.empty()) {
    error = "give a sample file";
    return kBadArguments;
  }
  if (o.standard.empty() == o.calibration.empty()) {
    error = "give --standard FILE or --calibration FILE";
    return kBadArguments;
  }
  if (!o.standard.empty() && !o.spins) {
    error = "--standard wants --spins N";
    return kBadArguments;
  }
  if (!o.makeCalibration.empty() && o.standard.empty()) {
    error = "--make-calibration wants --standard";
    return kBadArguments;
  }
  SideOptions& s = o.sampleSide;
  SideOptions& t = o.standardSide;
  if (!o.standard.empty()) {
    mirror(s.q, t.q);
    mirror(s.temperature, t.temperature);
    mirror(s.spin, t.spin);
    mirror(s.innerDiameter, t.innerDiameter);
    mirror(s.fillHeight, t.fillHeight);
  }
  return kCounted;
}

int runQuantitation(const Options& o, std::string& report, std::string& error) {
  QuantitationRequest r;
  if (!readSpectrum(o.sample, o, o.sampleSide, r.sample, error)) return kRefused;
  if (!o.standard.empty()) {
    QuantitationSpectrum standard;
    if (!readSpectrum(o.standard, o, o.standardSide, standard, error)) return kRefused;
    r.standard = std::move(standard);
    r.standardSpins = *o.spins;
    r.gForm = o.gForm;
  } else {
    std::string text;
    Calibration c;
    if (!readText(o.calibration, text, error) || !parseCalibration(o.calibration, text, c, error)) return kRefused;
    r.calibration = c;
  }
  if (r.sample.conditions.innerDiameterMm.value > 0 || !o.profile.empty()) {
    const std::string name = o.profile.empty() ? "TE102" : o.profile;
    std::string text = builtInProfileText(name), profileName = name;
    if (text.empty() && !readText(name, text, error)) return kRefused;
    if (builtInProfileText(name).empty()) profileName = std::filesystem::path(name).stem().string();
    ResonatorProfile p;
    if (!parseResonatorProfile(profileName, text, p, error)) return kRefused;
    r.profile = p;
  }
  r.saturates = o.saturates;
  r.halfSaturationMw = o.halfSaturation;
  r.inhomogeneity = o.inhomogeneity;
  if (o.volume) r.volumeUl = *o.volume;
  const Quantitation q = quantify(r);
  if (o.csv) {
    report = quantitationCsv(r, q);
  } else {
    for (const std::string& line : quantitationReport(r, q)) report += line + "\n";
  }
  if (!q.refusal.empty()) return kRefused;
  if (!o.makeCalibration.empty()) {
    const std::string name = o.calibrationName.empty() ? std::filesystem::path(o.makeCalibration).stem().string()
                                                       : o.calibrationName;
    const Calibration c = calibrationOf(r, q, name, r.standard->header.date.trimmed());
    const std::string text = calibrationText(c);
    const ErrorNumber e = replaceHostFile(std::filesystem::absolute(o.makeCalibration),
                                          [&](const std::filesystem::path& temporary) {
                                            FILE* f = std::fopen(temporary.c_str(), "wb");
                                            if (!f) return false;
                                            const bool whole = std::fwrite(text.data(), 1, text.size(), f) == text.size();
                                            return std::fclose(f) == 0 && whole;
                                          });
    if (e) {
      error = o.makeCalibration + ": cannot be written";
      return kRefused;
    }
  }
  return kCounted;
}

}  // namespace tavi::quantify_tool
