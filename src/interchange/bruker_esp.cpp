#include "interchange/bruker_esp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "interchange/keyed_text.h"

namespace tavi::interchange {
namespace {

enum class Variant { kEsp, kWinEpr };

const char* variantName(Variant v) {
  return v == Variant::kEsp ? "ESP (big-endian 32-bit integers)"
                            : "WinEPR (little-endian 32-bit floats)";
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Lines end in CR (the old consoles), LF or CR LF; the first word is the key, the rest its value.
KeyValues readParKeys(std::string_view par) {
  KeyValues keys;
  size_t position = 0;
  int line = 0;
  while (position < par.size()) {
    size_t end = position;
    while (end < par.size() && par[end] != '\r' && par[end] != '\n') ++end;
    std::string_view text = par.substr(position, end - position);
    ++line;
    position = end;
    if (position < par.size() && par[position] == '\r') ++position;
    if (position < par.size() && par[position] == '\n') ++position;
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) continue;
    size_t keyEnd = 0;
    while (keyEnd < text.size() && !isBlank(text[keyEnd])) ++keyEnd;
    std::string_view value = text.substr(keyEnd);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    keys[std::string(text.substr(0, keyEnd))] = KeyValue{std::string(value), line};
  }
  return keys;
}

double valueAt(std::string_view spc, size_t index, Variant variant) {
  uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const auto byte = static_cast<uint8_t>(spc[index * 4 + (variant == Variant::kEsp ? k : 3 - k)]);
    bits = (bits << 8) | byte;
  }
  if (variant == Variant::kEsp) return static_cast<int32_t>(bits);
  float f = 0;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The values' least and largest under one variant; false when one is not a finite number.
bool extremes(std::string_view spc, Variant variant, double& least, double& largest) {
  least = std::numeric_limits<double>::infinity();
  largest = -least;
  for (size_t i = 0; i < spc.size() / 4; ++i) {
    const double v = valueAt(spc, i, variant);
    if (!std::isfinite(v)) return false;
    least = std::min(least, v);
    largest = std::max(largest, v);
  }
  return true;
}

// MIN and MAX as the parameter file prints them: to its digits, at least single precision's.
bool sameAsPrinted(double value, double printed) {
  return std::fabs(value - printed) <= 1e-5 * std::max(std::fabs(printed), 1.0);
}

// The keys some header field, axis or the blocks keep; the rest are named as not carried.
bool isCarried(const std::string& key) {
  static const char* const kKeys[] = {"DOS", "ASCII", "ANZ", "MIN", "MAX", "RES", "SSY", "HCF", "HSW",
                                      "GST", "GSI", "XXLB", "XXUN", "XXMI", "XXWI", "XYLB",
                                      "XYUN", "XYMI", "XYWI", "JUN", "MF", "MP", "RRG", "RMA",
                                      "RPH", "JON", "JDA", "JTM", "JCO"};
  for (const char* k : kKeys)
    if (key == k) return true;
  return false;
}

// What the header has no field for, with its value and unit as the file gives them.
struct Uncarried {
  const char* key;
  const char* what;
  const char* unit;
};
constexpr Uncarried kNamed[] = {
    {"RMF", "modulation frequency", "kHz"}, {"RTC", "time constant", "ms"},
    {"RCT", "conversion time", "ms"},       {"JNS", "number of scans", ""},
    {"TE", "temperature", "K"},             {"MPD", "power attenuation", "dB"},
};

}  // namespace

bool readBrukerEsp(const std::string& parName, std::string_view par, const std::string& spcName,
                   std::string_view spc, Spectra& out, std::string& error) {
  KeyedFile p{parName, readParKeys(par), error};

  // WinEPR marks its parameter files on the first line: "DOS  Format" or "ASCII  Format".
  const KeyValue* dos = p.find("DOS");
  const KeyValue* ascii = p.find("ASCII");
  for (const KeyValue* mark : {dos, ascii})
    if (mark && mark->text != "Format")
      return p.refuse(mark == dos ? "DOS" : "ASCII",
                      "an unknown variant (WinEPR writes \"DOS  Format\" or \"ASCII  Format\")");
  const Variant variant = dos || ascii ? Variant::kWinEpr : Variant::kEsp;

  long long total = -1, resolution = -1, slices = -1;
  if (!p.count("ANZ", total) || !p.count("RES", resolution) || !p.count("SSY", slices))
    return false;
  if (resolution == 0) return p.refuse("RES", "a spectrum has at least one point");
  if (slices == 0) return p.refuse("SSY", "at least one spectrum");
  if (spc.size() % 4 != 0) {
    error = spcName + ": " + std::to_string(spc.size()) +
            " bytes, not a whole number of 4-byte values";
    return false;
  }
  // A parameter file leaves out the keys at their defaults: with neither ANZ nor RES the values
  // themselves are counted, one spectrum or SSY of equal length.
  if (total < 0 && resolution < 0) total = static_cast<long long>(spc.size() / 4);
  if (slices < 0) slices = 1;
  if (resolution < 0) {
    if (total % slices != 0)
      return p.refuse(p.find("ANZ") ? "ANZ" : "SSY",
                      "not SSY " + std::to_string(slices) + " spectra of equal length");
    resolution = total / slices;
  }
  if (total < 0) total = resolution * slices;
  if (total != resolution * slices) {
    if (!p.find("SSY") && total % resolution == 0)
      return p.refuse("ANZ", "RES " + std::to_string(resolution) +
                                 " points a spectrum, and no SSY to say how many spectra");
    return p.refuse("ANZ", "not RES " + std::to_string(resolution) + " x SSY " +
                               std::to_string(slices) + " values");
  }
  if (total < 1) {
    error = spcName + ": no values";
    return false;
  }

  // The values' size against the parameters, before any value is taken.
  const uint64_t bytes = static_cast<uint64_t>(total) * 4;
  if (spc.size() != bytes) {
    std::string what = spcName + ": " + std::to_string(spc.size()) + " bytes, but " +
                       std::to_string(total) + " values of 4 bytes in " + parName + " are " +
                       std::to_string(bytes);
    if (spc.size() == bytes * 2 || spc.size() * 2 == bytes)
      what += " (" + std::to_string(spc.size() / static_cast<uint64_t>(total)) +
              " bytes a value: neither variant, ESP's 32-bit integers nor WinEPR's 32-bit floats)";
    else if (spc.size() < bytes)
      what += " (the values end early)";
    error = what;
    return false;
  }

  // The variant the parameter file names, checked against the values themselves.
  const Variant other = variant == Variant::kEsp ? Variant::kWinEpr : Variant::kEsp;
  double least = 0, largest = 0;
  const bool finite = extremes(spc, variant, least, largest);
  if (!finite) {
    error = spcName + ": a value is not a finite number as " + variantName(variant) + ", the " +
            "variant " + parName + " names" +
            (variant == Variant::kWinEpr ? "; the values may be ESP's integers" : "");
    return false;
  }
  double printedMin = 0, printedMax = 0;
  bool minGiven = false, maxGiven = false;
  if (!p.number("MIN", printedMin, minGiven) || !p.number("MAX", printedMax, maxGiven))
    return false;
  if (minGiven && maxGiven &&
      !(sameAsPrinted(least, printedMin) && sameAsPrinted(largest, printedMax))) {
    double otherLeast = 0, otherLargest = 0;
    const bool fitsOther = extremes(spc, other, otherLeast, otherLargest) &&
                           sameAsPrinted(otherLeast, printedMin) &&
                           sameAsPrinted(otherLargest, printedMax);
    // Floats are printed as the floats they are, not as their longer double expansions.
    const auto shown = [variant](double v) {
      return variant == Variant::kWinEpr ? shortestText(static_cast<float>(v)) : shortestText(v);
    };
    error = spcName + ": the values as " + variantName(variant) + ", the variant " + parName +
            " names, run from " + shown(least) + " to " + shown(largest) +
            ", not MIN " + p.text("MIN") + " to MAX " + p.text("MAX") +
            (fitsOther ? std::string("; they are ") + variantName(other) : std::string());
    return false;
  }

  Spectra s;
  s.source = parName;
  setPoints(s, static_cast<int>(resolution));
  s.type = slices > 1 ? DataFileType::kImage : DataFileType::kPlain;
  s.singlePrecision = variant == Variant::kWinEpr;
  s.values.resize(static_cast<size_t>(total));
  for (size_t i = 0; i < s.values.size(); ++i) s.values[i] = valueAt(spc, i, variant);

  // The X axis: the field where its unit is one, else the axis as named.
  ArrayHeader& h = s.header;
  std::string unit = p.text("XXUN");
  if (unit.empty()) unit = p.text("JUN");
  if (unit.empty()) unit = "G";
  const double gaussPerUnit = unit == "G" ? 1 : unit == "mT" ? 10 : 0;
  double center = 0, sweep = 0, start = 0;
  bool centerGiven = false, sweepGiven = false;
  const char* centerKey = "HCF";
  const char* sweepKey = "HSW";
  if (!p.number("HCF", center, centerGiven) || !p.number("HSW", sweep, sweepGiven)) return false;
  if (!(centerGiven && sweepGiven)) {
    bool startGiven = false;
    centerKey = "GST";
    sweepKey = "GSI";
    if (!p.number("GST", start, startGiven) || !p.number("GSI", sweep, sweepGiven)) return false;
    if (!(startGiven && sweepGiven)) {
      centerKey = "XXMI";
      sweepKey = "XXWI";
      if (!p.number("XXMI", start, startGiven) || !p.number("XXWI", sweep, sweepGiven))
        return false;
    }
    centerGiven = startGiven && sweepGiven;
    center = start + sweep / 2;
  }
  if (centerGiven && gaussPerUnit != 0) {
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    if (!(std::fabs(sweep * gaussPerUnit) <= kLargestFloat))
      return p.refuse(sweepKey, "beyond the workstation's single precision");
    if (!(std::fabs(center * gaussPerUnit) <= kLargestFloat))
      return p.refuse(centerKey, "beyond the workstation's single precision");
    h.fieldCenter = static_cast<float>(center * gaussPerUnit);
    h.fieldSweep = static_cast<float>(sweep * gaussPerUnit);
    if (unit != "G") s.fieldUnit = unit;
  } else if (centerGiven) {
    s.x.name = p.text("XXLB");
    s.x.unit = unit;
    const double first = center - sweep / 2;
    for (long long i = 0; i < resolution; ++i)
      s.x.values.push_back(resolution > 1 ? first + sweep * static_cast<double>(i) /
                                                        static_cast<double>(resolution - 1)
                                          : first);
  }

  // The second axis of a stack, where the file gives it.
  if (slices > 1) {
    double yMin = 0, yWidth = 0;
    bool minGiven2 = false, widthGiven = false;
    if (!p.number("XYMI", yMin, minGiven2) || !p.number("XYWI", yWidth, widthGiven)) return false;
    if (minGiven2 && widthGiven) {
      for (long long k = 0; k < slices; ++k)
        s.y.values.push_back(yMin + yWidth * static_cast<double>(k) /
                                        static_cast<double>(slices - 1));
      s.y.name = p.text("XYLB");
      s.y.unit = p.text("XYUN");
    }
  }

  const auto same = [](double v) { return v; };
  // RCT is the time of one point: the scan time is that of all of them, in seconds.
  const auto scan = [resolution](double ms) { return ms * static_cast<double>(resolution) / 1e3; };
  if (!p.parameter("MF", same, h.frequency) || !p.parameter("MP", same, h.power) ||
      !p.parameter("RRG", same, h.recGain) || !p.parameter("RMA", same, h.modAmp) ||
      !p.parameter("RPH", same, h.recPhase) || !p.parameter("RCT", scan, h.scanTime))
    return false;
  h.user = pcText(p.text("JON"));
  h.date = workstationDate(pcText(p.text("JDA")));
  h.time = pcText(p.text("JTM"));
  h.comment = pcText(p.text("JCO"));

  for (const Uncarried& u : kNamed)
    if (const KeyValue* v = p.find(u.key); v && !v->text.empty())
      s.uncarried.push_back(std::string(u.what) + " " + v->text + (*u.unit ? " " : "") + u.unit +
                            " (" + u.key + ")");
  for (const auto& entry : p.keys) {
    const std::string& key = entry.first;
    const bool named = std::any_of(std::begin(kNamed), std::end(kNamed),
                                   [&key](const Uncarried& u) { return key == u.key; });
    if (!named && !isCarried(key) && !entry.second.text.empty()) s.uncarried.push_back(key);
  }
  out = std::move(s);
  return true;
}

}  // namespace tavi::interchange
