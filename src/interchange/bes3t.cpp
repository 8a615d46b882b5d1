#include "interchange/bes3t.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

namespace tavi::interchange {
namespace {

// SI units of the standard parameter layer against the workstation's.
constexpr double kGaussPerTesla = 1e4;
constexpr double kHzPerGHz = 1e9;
constexpr double kMilliwattsPerWatt = 1e3;
// Counts beyond this are no file's: it keeps XPTS x YPTS x 8 inside 64 bits.
constexpr double kMostPointsOnAnAxis = 1e9;

struct DscValue {
  std::string text;
  int line = 0;
};

using DscKeys = std::map<std::string, DscValue, std::less<>>;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmedView(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The keys of the descriptor and the standard parameter layer, the last of a key counting.
// A line ending in a backslash goes on on the next line. The device-specific layer and the
// history after them are not read: their keys repeat from device to device.
DscKeys readDscKeys(std::string_view dsc) {
  DscKeys keys;
  size_t position = 0;
  int line = 0;
  while (position < dsc.size()) {
    std::string text;
    const int first = line + 1;
    for (;;) {
      const size_t end = std::min(dsc.find('\n', position), dsc.size());
      std::string_view piece = dsc.substr(position, end - position);
      position = end < dsc.size() ? end + 1 : end;
      ++line;
      if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
      if (!piece.empty() && piece.back() == '\\' && position < dsc.size()) {
        text.append(piece.substr(0, piece.size() - 1));
        continue;
      }
      text.append(piece);
      break;
    }
    const std::string_view content = trimmedView(text);
    if (content.empty() || content.front() == '*' || content.front() == '.') continue;
    if (content.front() == '#') {
      if (content.substr(0, 4) == "#DSL" || content.substr(0, 4) == "#MHL") break;
      continue;
    }
    const char c = content.front();
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
    size_t keyEnd = 0;
    while (keyEnd < content.size() && !isBlank(content[keyEnd])) ++keyEnd;
    std::string_view value = trimmedView(content.substr(keyEnd));
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
      value = value.substr(1, value.size() - 2);
    keys[std::string(content.substr(0, keyEnd))] = DscValue{std::string(value), first};
  }
  return keys;
}

// Messages about one key of one descriptor.
struct Descriptor {
  const std::string& name;
  DscKeys keys;
  std::string& error;

  const DscValue* find(std::string_view key) const {
    const auto it = keys.find(key);
    return it == keys.end() ? nullptr : &it->second;
  }
  bool refuse(std::string_view key, const std::string& why) {
    const DscValue* v = find(key);
    error = name + ": " + (v ? "line " + std::to_string(v->line) + ": " : std::string()) +
            std::string(key) + (v ? " " + v->text : std::string()) + ": " + why;
    return false;
  }
  bool missing(std::string_view key, const std::string& what) {
    error = name + ": no " + std::string(key) + " (" + what + ")";
    return false;
  }
  // A number of the key, if there is the key; false when it is there but not a number.
  bool number(std::string_view key, double& out, bool& present) {
    const DscValue* v = find(key);
    present = v != nullptr;
    if (!v) return true;
    if (!parseNumber(v->text, out)) return refuse(key, "not a number");
    return true;
  }
  bool count(std::string_view key, long long& out) {
    double value = 0;
    bool present = false;
    if (!number(key, value, present)) return false;
    if (!present) return true;
    if (value != std::floor(value) || value < 0 || value > kMostPointsOnAnAxis)
      return refuse(key, "not a count of points");
    out = static_cast<long long>(value);
    return true;
  }
  // A parameter in the layer's unit, as the workstation's single-precision value.
  template <typename Convert>
  bool parameter(std::string_view key, Convert convert, float& out) {
    double value = 0;
    bool present = false;
    if (!number(key, value, present)) return false;
    if (!present) return true;
    const double converted = convert(value);
    if (!(std::fabs(converted) <= std::numeric_limits<float>::max()))
      return refuse(key, "beyond the workstation's single precision");
    out = static_cast<float>(converted);
    return true;
  }
  std::string text(std::string_view key) const {
    const DscValue* v = find(key);
    return v ? v->text : std::string();
  }
};

// "mm/dd/yy" (the layer's form; years from 70 are the 1900s) or "mm/dd/yyyy" as "mm-dd-yyyy".
std::string workstationDate(const std::string& date) {
  const auto digits = [&](size_t from, size_t n) {
    for (size_t i = from; i < from + n; ++i)
      if (date[i] < '0' || date[i] > '9') return false;
    return true;
  };
  if ((date.size() == 8 || date.size() == 10) && date[2] == '/' && date[5] == '/' && digits(0, 2) &&
      digits(3, 2) && digits(6, date.size() - 6)) {
    std::string year = date.substr(6);
    if (year.size() == 2) year = (year >= "70" ? "19" : "20") + year;
    return date.substr(0, 2) + "-" + date.substr(3, 2) + "-" + year;
  }
  return date;
}

// "mm-dd-yyyy" as the layer writes dates, "mm/dd/yy".
std::string layerDate(const std::string& date) {
  if (date.size() == 10 && date[2] == '-' && date[5] == '-')
    return date.substr(0, 2) + "/" + date.substr(3, 2) + "/" + date.substr(8, 2);
  return date;
}

uint64_t bytesAt(std::string_view data, size_t offset, int width, bool bigEndian) {
  uint64_t v = 0;
  for (int k = 0; k < width; ++k) {
    const auto byte = static_cast<uint8_t>(data[offset + (bigEndian ? k : width - 1 - k)]);
    v = (v << 8) | byte;
  }
  return v;
}

void appendBigEndian(std::string& out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

// A line of the descriptor: the key, a tab, the value; the parameter layer pads keys to 8. A
// value that ends in a backslash gets a blank after it, since readers take a line that ends in
// one as going on on the next.
void valueLine(std::string& dsc, const std::string& key, const std::string& value) {
  dsc.append(key).append(value);
  if (!value.empty() && value.back() == '\\') dsc += ' ';
  dsc += '\n';
}
void descLine(std::string& dsc, std::string_view key, const std::string& value) {
  valueLine(dsc, std::string(key) + "\t", value);
}
void layerLine(std::string& dsc, std::string_view key, const std::string& value) {
  std::string padded(key);
  padded.resize(std::max<size_t>(8, key.size() + 1), ' ');
  valueLine(dsc, padded, value);
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

bool readBes3t(const std::string& dscName, std::string_view dscText, const std::string& dtaName,
               std::string_view dta, Spectra& out, std::string& error) {
  Descriptor d{dscName, readDscKeys(dscText), error};

  if (const DscValue* v = d.find("IKKF"); v && v->text != "REAL")
    return d.refuse("IKKF", "only real data (IKKF REAL) are read");
  const DscValue* format = d.find("IRFMT");
  if (!format) return d.missing("IRFMT", "the number format of the values");
  char kind = format->text.size() == 1 ? format->text[0] : '?';
  if (kind >= 'a' && kind <= 'z') kind = static_cast<char>(kind - 'a' + 'A');
  // Bytes of one value: D 64-bit and F 32-bit floats, I 32-bit and S 16-bit integers.
  const int width = kind == 'D' ? 8 : kind == 'F' || kind == 'I' ? 4 : kind == 'S' ? 2 : 0;
  if (width == 0) return d.refuse("IRFMT", "the number format must be D, F, I or S");
  const DscValue* order = d.find("BSEQ");
  if (!order) return d.missing("BSEQ", "the byte order, BIG or LIT");
  if (order->text != "BIG" && order->text != "LIT")
    return d.refuse("BSEQ", "the byte order must be BIG or LIT");
  const bool bigEndian = order->text == "BIG";

  long long xPoints = 0, yPoints = 1, zPoints = 1;
  if (!d.find("XPTS")) return d.missing("XPTS", "the number of points");
  if (!d.count("XPTS", xPoints) || !d.count("YPTS", yPoints) || !d.count("ZPTS", zPoints))
    return false;
  if (xPoints < 1) return d.refuse("XPTS", "a spectrum has at least one point");
  if (yPoints < 1) return d.refuse("YPTS", "at least one spectrum");
  if (zPoints > 1) return d.refuse("ZPTS", "3-D data are not read (a stack is X and Y)");
  if (xPoints * yPoints > INT32_MAX / 8) return d.refuse("XPTS", "too many values");
  const DscValue* xType = d.find("XTYP");
  if (!xType) return d.missing("XTYP", "the X axis type");
  if (xType->text != "IDX")
    return d.refuse("XTYP", "only a linear X axis (XTYP IDX, from XMIN and XWID) is read");
  if (yPoints > 1) {
    const DscValue* yType = d.find("YTYP");
    if (yType && yType->text != "IDX" && yType->text != "IGD")
      return d.refuse("YTYP", "a stack of spectra needs a Y axis of IDX or IGD");
  }
  double xMin = 0, xWidth = 0;
  bool present = false;
  if (!d.number("XMIN", xMin, present)) return false;
  if (!present) return d.missing("XMIN", "the X axis' first value");
  if (!d.number("XWID", xWidth, present)) return false;
  if (!present) return d.missing("XWID", "the X axis' width");

  const uint64_t values = static_cast<uint64_t>(xPoints) * static_cast<uint64_t>(yPoints);
  if (dta.size() != values * width) {
    error = dtaName + ": " + std::to_string(dta.size()) + " bytes, but XPTS " +
            std::to_string(xPoints) + (d.find("YPTS") ? " x YPTS " + std::to_string(yPoints) : "") +
            " values of IRFMT " + std::string(1, kind) + " (" + std::to_string(width) +
            " bytes each) in " + dscName + " are " + std::to_string(values * width);
    return false;
  }

  Spectra s;
  s.source = dscName;
  setPoints(s, static_cast<int>(xPoints));
  s.type = yPoints > 1 ? DataFileType::kImage : DataFileType::kPlain;
  s.singlePrecision = kind == 'F';
  s.values.resize(values);
  for (uint64_t i = 0; i < values; ++i) {
    const uint64_t bits = bytesAt(dta, i * width, width, bigEndian);
    double v = 0;
    switch (kind) {
      case 'D':
        std::memcpy(&v, &bits, 8);
        break;
      case 'F': {
        const auto b32 = static_cast<uint32_t>(bits);
        float f = 0;
        std::memcpy(&f, &b32, 4);
        v = f;
        break;
      }
      case 'I':
        v = static_cast<int32_t>(static_cast<uint32_t>(bits));
        break;
      default:
        v = static_cast<int16_t>(static_cast<uint16_t>(bits));
        break;
    }
    if (!std::isfinite(v)) {
      error = dtaName + ": value " + std::to_string(i % xPoints) + " of spectrum " +
              std::to_string(i / xPoints) + " is not a finite number";
      return false;
    }
    s.values[i] = v;
  }

  ArrayHeader& h = s.header;
  const auto same = [](double v) { return v; };
  const auto gauss = [](double tesla) { return tesla * kGaussPerTesla; };
  const std::string unit = d.text("XUNI");
  const double gaussPerUnit = unit == "G"    ? 1
                              : unit == "mT" ? 10
                              : unit == "T"  ? kGaussPerTesla
                                             : 0;
  if (gaussPerUnit != 0) {
    const double sweep = xWidth * gaussPerUnit, center = xMin * gaussPerUnit + sweep / 2;
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    if (!(std::fabs(center) <= kLargestFloat))
      return d.refuse("XMIN", "beyond the workstation's single precision");
    if (!(std::fabs(sweep) <= kLargestFloat))
      return d.refuse("XWID", "beyond the workstation's single precision");
    h.fieldCenter = static_cast<float>(center);
    h.fieldSweep = static_cast<float>(sweep);
  } else if (const DscValue* axis = d.find("AXS1"); !axis || axis->text == "B0VL") {
    if (!d.parameter("A1CT", gauss, h.fieldCenter) || !d.parameter("A1SW", gauss, h.fieldSweep))
      return false;
  }
  // SPTP is the time of one point: the scan time is that of all of them.
  const auto scan = [xPoints](double perPoint) { return perPoint * static_cast<double>(xPoints); };
  if (!d.parameter(
          "MWFQ", [](double hz) { return hz / kHzPerGHz; }, h.frequency) ||
      !d.parameter(
          "MWPW", [](double w) { return w * kMilliwattsPerWatt; }, h.power) ||
      !d.parameter(
          "RCAG", [](double db) { return std::pow(10.0, db / 20); }, h.recGain) ||
      !d.parameter("B0MA", gauss, h.modAmp) || !d.parameter("RCPH", same, h.recPhase) ||
      !d.parameter("SPTP", scan, h.scanTime))
    return false;
  h.user = pcText(d.text("OPER"));
  h.date = workstationDate(pcText(d.text("DATE")));
  h.time = pcText(d.text("TIME"));
  h.cavity = pcText(d.text("RESO"));
  h.comment = pcText(d.text("TITL"));
  out = std::move(s);
  return true;
}

bool bes3tOutput(const Spectra& s, Axis axis, Bes3tOutput& out, std::string& error,
                 std::vector<std::string>& notes) {
  const ArrayHeader& h = s.header;
  if (axis == Axis::kDefault) {
    axis = s.hasFieldAxis() ? Axis::kField : Axis::kIndex;
    if (axis == Axis::kIndex)
      notes.push_back(s.source +
                      ": no field axis in the header (field center 0): the X axis is the point");
  }
  if (axis == Axis::kField && !s.hasFieldAxis()) {
    error = s.source + ": no field axis in the header (field center 0) for --axis field";
    return false;
  }
  if (axis == Axis::kG && !s.hasGValues()) {
    error = s.source + ": no " +
            (s.hasFieldAxis() ? "microwave frequency" : "field axis (field center 0)") +
            " in the header for --axis g";
    return false;
  }
  const int last = s.points - 1;
  const int blocks = s.blocks();

  std::string dsc = "#DESC\t1.2 * DESCRIPTOR INFORMATION ***********************\n";
  dsc += "*\n*\tDataset Type and Format:\n*\n";
  descLine(dsc, "DSRC", "EXP");
  descLine(dsc, "BSEQ", "BIG");
  descLine(dsc, "IKKF", "REAL");
  descLine(dsc, "XTYP", axis == Axis::kG ? "IGD" : "IDX");
  descLine(dsc, "YTYP", blocks > 1 ? "IDX" : "NODATA");
  descLine(dsc, "ZTYP", "NODATA");
  dsc += "*\n*\tItem Formats:\n*\n";
  descLine(dsc, "IRFMT", "D");
  if (axis == Axis::kG) descLine(dsc, "XFMT", "D");
  dsc += "*\n*\tData Ranges and Resolutions:\n*\n";
  descLine(dsc, "XPTS", std::to_string(s.points));
  // The low end of the sweep as the header gives it, in double precision, so that XMIN plus
  // half of XWID is the field center again exactly.
  double xMin = 0, xWidth = last;
  if (axis == Axis::kField) {
    xMin = static_cast<double>(h.fieldCenter) - static_cast<double>(h.fieldSweep) / 2;
    xWidth = h.fieldSweep;
  } else if (axis == Axis::kG) {
    xMin = s.gValueAt(0);
    xWidth = static_cast<double>(s.gValueAt(last)) - xMin;
  }
  descLine(dsc, "XMIN", shortestText(xMin));
  descLine(dsc, "XWID", shortestText(xWidth));
  if (blocks > 1) {
    descLine(dsc, "YPTS", std::to_string(blocks));
    descLine(dsc, "YMIN", "0");
    descLine(dsc, "YWID", std::to_string(blocks - 1));
  }
  dsc += "*\n*\tDocumentational Text:\n*\n";
  descLine(dsc, "TITL", quoted(utf8Text(h.comment.trimmed())));
  descLine(dsc, "IRNAM", quoted("Intensity"));
  descLine(dsc, "XNAM",
           quoted(axis == Axis::kField ? "Field"
                  : axis == Axis::kG   ? "g-value"
                                       : "Point"));
  if (blocks > 1) descLine(dsc, "YNAM", quoted("Spectrum"));
  descLine(dsc, "IRUNI", quoted(""));
  descLine(dsc, "XUNI", quoted(axis == Axis::kField ? "G" : ""));
  if (blocks > 1) descLine(dsc, "YUNI", quoted(""));
  dsc += "*\n************************************************************\n*\n";

  dsc += "#SPL\t1.2 * STANDARD PARAMETER LAYER\n*\n";
  layerLine(dsc, "OPER", utf8Text(h.user.trimmed()));
  layerLine(dsc, "DATE", layerDate(utf8Text(h.date.trimmed())));
  layerLine(dsc, "TIME", utf8Text(h.time.trimmed()));
  layerLine(dsc, "EXPT", "CW");
  if (s.hasFieldAxis()) {
    layerLine(dsc, "AXS1", "B0VL");
    layerLine(dsc, "A1CT", shortestText(h.fieldCenter / kGaussPerTesla));
    layerLine(dsc, "A1SW", shortestText(h.fieldSweep / kGaussPerTesla));
  }
  if (h.frequency != 0.0f) layerLine(dsc, "MWFQ", shortestText(h.frequency * kHzPerGHz));
  layerLine(dsc, "MWPW", shortestText(h.power / kMilliwattsPerWatt));
  layerLine(dsc, "SPTP", shortestText(static_cast<double>(h.scanTime) / s.points));
  // The gain in decibels has no value for a gain of 0 (not set) or below.
  if (h.recGain > 0) layerLine(dsc, "RCAG", shortestText(20 * std::log10(double{h.recGain})));
  layerLine(dsc, "B0MA", shortestText(h.modAmp / kGaussPerTesla));
  layerLine(dsc, "RCPH", shortestText(double{h.recPhase}));
  layerLine(dsc, "RESO", utf8Text(h.cavity.trimmed()));
  dsc += "*\n************************************************************\n";

  out = Bes3tOutput{};
  out.dsc = std::move(dsc);
  out.dta.reserve(s.values.size() * 8);
  for (double v : s.values) appendBigEndian(out.dta, v);
  if (axis == Axis::kG)
    for (int i = 0; i <= last; ++i) appendBigEndian(out.xgf, s.gValueAt(i));
  return true;
}

}  // namespace tavi::interchange
