#include "interchange/bes3t.h"

#include "interchange/keyed_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include <zlib.h>

namespace tavi::interchange {
namespace {

// SI units of the standard parameter layer against the workstation's.
constexpr double kGaussPerTesla = 1e4;
constexpr double kHzPerGHz = 1e9;
constexpr double kMilliwattsPerWatt = 1e3;
// The key that keeps a data file's type (FLS, FLG, FGG, IMG) across BES3T and back; other
// readers take it as one more parameter and ignore it.
constexpr const char* kTypeKey = "TAVITYPE";
// The key that ties a descriptor to its values: the size of NAME.DTA in bytes and its CRC-32 in
// hexadecimal, so that a descriptor beside the values of another export (a crash between the
// two renames) is refused instead of read as good. Other readers ignore it.
constexpr const char* kValuesCheckKey = "TAVIDTA";
// The same for the Y values of a stack in NAME.YGF, renamed after the pair.
constexpr const char* kYTableCheckKey = "TAVIYGF";
// A step of the history layer, as this writer records it.
constexpr std::string_view kHistoryLine = "*\thistory: ";

// The steps the history layer records, after its #MHL line.
std::vector<std::string> historyOf(std::string_view dsc) {
  std::vector<std::string> steps;
  const size_t layer = dsc.find("\n#MHL");
  if (layer == std::string_view::npos) return steps;
  for (size_t position = dsc.find('\n', layer + 1); position != std::string_view::npos && position < dsc.size();) {
    const size_t start = position + 1;
    const size_t end = std::min(dsc.find('\n', start), dsc.size());
    std::string_view line = dsc.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kHistoryLine.size()) == kHistoryLine) steps.emplace_back(line.substr(kHistoryLine.size()));
    position = end;
  }
  return steps;
}


bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmedView(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The keys of the descriptor and the standard parameter layer, the last of a key counting.
// Lines end in LF, CR LF or a lone CR (as some older programs write them). A line ending in a
// backslash goes on on the next line. The device-specific layer and the
// history after them are not read: their keys repeat from device to device.
KeyValues readKeyValues(std::string_view dsc, bool& deviceLayer) {
  KeyValues keys;
  deviceLayer = false;
  size_t position = 0;
  int line = 0;
  while (position < dsc.size()) {
    std::string text;
    const int first = line + 1;
    for (;;) {
      const size_t end = std::min(dsc.find_first_of("\r\n", position), dsc.size());
      std::string_view piece = dsc.substr(position, end - position);
      position = end;
      if (position < dsc.size()) position += dsc.compare(position, 2, "\r\n") == 0 ? 2 : 1;
      ++line;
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
      if (content.substr(0, 4) == "#DSL" || content.substr(0, 4) == "#MHL") {
        deviceLayer = content.substr(0, 4) == "#DSL";
        break;
      }
      continue;
    }
    const char c = content.front();
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
    size_t keyEnd = 0;
    while (keyEnd < content.size() && !isBlank(content[keyEnd])) ++keyEnd;
    std::string_view value = trimmedView(content.substr(keyEnd));
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
      value = value.substr(1, value.size() - 2);
    keys[std::string(content.substr(0, keyEnd))] = KeyValue{std::string(value), first};
  }
  return keys;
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

// Bytes of one value of a number format (D and F floats, I and S integers), 0 for another.
int widthOf(char kind) {
  return kind == 'D' ? 8 : kind == 'F' || kind == 'I' ? 4 : kind == 'S' ? 2 : 0;
}

double valueAt(std::string_view data, size_t index, char kind, bool bigEndian) {
  const int width = widthOf(kind);
  const uint64_t bits = bytesAt(data, index * width, width, bigEndian);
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
  return v;
}

std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The keys of the two layers read that some field of the header, an axis or the blocks keep,
// and those the writer writes again with the same meaning.
bool isCarried(const std::string& key, const std::string& value) {
  static const char* const kKeys[] = {
      "DSRC", "BSEQ", "IKKF", "XTYP", "YTYP", "ZTYP", "IRFMT", "IIFMT", "XFMT", "YFMT",
      "ZFMT", "XPTS", "YPTS", "ZPTS", "XMIN", "XWID", "YMIN", "YWID", "TITL", "IRNAM",
      "IINAM", "XNAM", "YNAM", "IRUNI", "IIUNI", "XUNI", "YUNI", "OPER", "DATE", "TIME",
      "RESO", "MWFQ", "MWPW", "RCAG", "B0MA", "RCPH", "SPTP", "SAMP", "AXS1", "A1CT",
      "A1SW", kTypeKey, kValuesCheckKey, kYTableCheckKey};
  if (value.empty()) return true;
  if (key == "EXPT") return value == "CW";
  // What the second and third axes are: the Y axis' name says it.
  if (key == "AXS2" || key == "AXS3") return true;
  for (const char* k : kKeys)
    if (key == k) return true;
  return false;
}

uint32_t crc32Of(std::string_view bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // zlib takes at most a uInt at a time.
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - at, 1u << 30);
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
    at += n;
  }
  return static_cast<uint32_t>(crc);
}

std::string valuesCheck(std::string_view dta) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", crc32Of(dta));
  return std::to_string(dta.size()) + " " + crc;
}

// The check of a file beside the descriptor (`key`), where the descriptor has one. False with
// the message when the key is not a size and a CRC, or when the file is not the one it was
// written with.
bool valuesMatchCheck(KeyedFile& d, const char* key, const std::string& dtaName,
                      std::string_view dta) {
  const KeyValue* check = d.find(key);
  if (!check) return true;
  const std::string& text = check->text;
  const size_t blank = text.find(' ');
  const std::string size = text.substr(0, blank);
  const std::string crc =
      blank == std::string::npos ? "" : std::string(trimmedView(std::string_view(text).substr(blank)));
  const bool sizeIsDigits =
      !size.empty() && size.size() <= 19 && size.find_first_not_of("0123456789") == std::string::npos;
  const bool crcIsHex =
      crc.size() == 8 && crc.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
  if (!sizeIsDigits || !crcIsHex)
    return d.refuse(key, "not the size and CRC-32 of the values");
  if (size != std::to_string(dta.size()) ||
      std::strtoul(crc.c_str(), nullptr, 16) != crc32Of(dta)) {
    d.error = dtaName + " is not the data " + d.name + " describes: written by another export?";
    return false;
  }
  return true;
}

}  // namespace

bool readBes3t(const std::string& dscName, std::string_view dscText, const std::string& dtaName,
               std::string_view dta, Spectra& out, std::string& error, const Bes3tTable* ygf) {
  bool deviceLayer = false;
  KeyedFile d{dscName, readKeyValues(dscText, deviceLayer), error};
  if (!valuesMatchCheck(d, kValuesCheckKey, dtaName, dta) ||
      (ygf && !valuesMatchCheck(d, kYTableCheckKey, ygf->name, ygf->bytes)))
    return false;

  const KeyValue* number = d.find("IKKF");
  if (number && number->text != "REAL" && number->text != "CPLX")
    return d.refuse("IKKF", "only one real (REAL) or complex (CPLX) value a point is read");
  const bool complex = number && number->text == "CPLX";
  const KeyValue* format = d.find("IRFMT");
  if (!format) return d.missing("IRFMT", "the number format of the values");
  char kind = format->text.size() == 1 ? format->text[0] : '?';
  if (kind >= 'a' && kind <= 'z') kind = static_cast<char>(kind - 'a' + 'A');
  const int width = widthOf(kind);
  if (width == 0) return d.refuse("IRFMT", "the number format must be D, F, I or S");
  if (const KeyValue* imaginary = d.find("IIFMT");
      complex && imaginary && imaginary->text != format->text)
    return d.refuse("IIFMT", "the imaginary parts must have the real parts' format, IRFMT " +
                                 format->text);
  const KeyValue* order = d.find("BSEQ");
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
  if (xPoints * yPoints > INT32_MAX / 16) return d.refuse("XPTS", "too many values");
  const KeyValue* xType = d.find("XTYP");
  if (!xType) return d.missing("XTYP", "the X axis type");
  if (xType->text != "IDX")
    return d.refuse("XTYP", "only a linear X axis (XTYP IDX, from XMIN and XWID) is read");
  const KeyValue* yType = d.find("YTYP");
  if (yPoints > 1 && yType && yType->text != "IDX" && yType->text != "IGD")
    return d.refuse("YTYP", "a stack of spectra needs a Y axis of IDX or IGD");
  double xMin = 0, xWidth = 0;
  bool present = false;
  if (!d.number("XMIN", xMin, present)) return false;
  if (!present) return d.missing("XMIN", "the X axis' first value");
  if (!d.number("XWID", xWidth, present)) return false;
  if (!present) return d.missing("XWID", "the X axis' width");

  const uint64_t values = static_cast<uint64_t>(xPoints) * static_cast<uint64_t>(yPoints);
  const uint64_t numbers = values * (complex ? 2 : 1);
  if (dta.size() != numbers * width) {
    error = dtaName + ": " + std::to_string(dta.size()) + " bytes, but XPTS " +
            std::to_string(xPoints) + (d.find("YPTS") ? " x YPTS " + std::to_string(yPoints) : "") +
            (complex ? " complex" : "") + " values of IRFMT " + std::string(1, kind) + " (" +
            std::to_string(width) + " bytes each" + (complex ? ", two a value" : "") + ") in " +
            dscName + " are " + std::to_string(numbers * width);
    return false;
  }

  Spectra s;
  s.source = dscName;
  setPoints(s, static_cast<int>(xPoints));
  s.type = yPoints > 1 ? DataFileType::kImage : DataFileType::kPlain;
  s.singlePrecision = kind == 'F';
  s.values.resize(values);
  if (complex) s.imaginary.resize(values);
  // Complex data interleave each value's real and imaginary part.
  for (uint64_t i = 0; i < numbers; ++i) {
    const double v = valueAt(dta, i, kind, bigEndian);
    const uint64_t at = complex ? i / 2 : i;
    if (!std::isfinite(v)) {
      error = dtaName + ": " + (complex ? (i % 2 ? "the imaginary part of " : "the real part of ")
                                        : "") +
              "value " + std::to_string(at % xPoints) + " of spectrum " +
              std::to_string(at / xPoints) + " is not a finite number";
      return false;
    }
    (complex && i % 2 ? s.imaginary : s.values)[at] = v;
  }

  // The Y axis of a stack: linear from YMIN and YWID, or a value a spectrum in NAME.YGF.
  if (yPoints > 1 && yType && yType->text == "IGD") {
    if (!ygf) return d.refuse("YTYP", "the Y values are in a .YGF file beside it, which is not there");
    char yKind = 'D';
    if (const KeyValue* yFormat = d.find("YFMT")) {
      yKind = yFormat->text.size() == 1 ? yFormat->text[0] : '?';
      if (widthOf(yKind) == 0) return d.refuse("YFMT", "the number format must be D, F, I or S");
    }
    const uint64_t bytes = static_cast<uint64_t>(yPoints) * widthOf(yKind);
    if (ygf->bytes.size() != bytes) {
      error = ygf->name + ": " + std::to_string(ygf->bytes.size()) + " bytes, but YPTS " +
              std::to_string(yPoints) + " values of YFMT " + std::string(1, yKind) + " in " +
              dscName + " are " + std::to_string(bytes);
      return false;
    }
    for (long long k = 0; k < yPoints; ++k) {
      const double v = valueAt(ygf->bytes, static_cast<size_t>(k), yKind, bigEndian);
      if (!std::isfinite(v)) {
        error = ygf->name + ": Y value " + std::to_string(k) + " is not a finite number";
        return false;
      }
      s.y.values.push_back(v);
    }
  } else if (yPoints > 1) {
    double yMin = 0, yWidth = 0;
    bool minGiven = false, widthGiven = false;
    if (!d.number("YMIN", yMin, minGiven) || !d.number("YWID", yWidth, widthGiven)) return false;
    if (minGiven && widthGiven)
      for (long long k = 0; k < yPoints; ++k)
        s.y.values.push_back(yMin + yWidth * static_cast<double>(k) /
                                        static_cast<double>(yPoints - 1));
  }
  if (s.y.present()) {
    s.y.name = d.text("YNAM");
    s.y.unit = d.text("YUNI");
  }

  ArrayHeader& h = s.header;
  const auto same = [](double v) { return v; };
  const auto gauss = [](double tesla) { return tesla * kGaussPerTesla; };
  const std::string unit = d.text("XUNI");
  const std::string xName = lowered(d.text("XNAM"));
  const double gaussPerUnit = unit == "G"    ? 1
                              : unit == "mT" ? 10
                              : unit == "T"  ? kGaussPerTesla
                                             : 0;
  // An axis in a unit that is no field's, or one named a time or a frequency, is not the field
  // whatever the parameter layer says of the sweep.
  const bool otherAxis = gaussPerUnit == 0 &&
                         (!unit.empty() || xName.find("time") != std::string::npos ||
                          xName.find("frequency") != std::string::npos);
  if (gaussPerUnit != 0) {
    // A field axis runs up from XMIN: a negative width would give negative line areas.
    if (xWidth < 0) return d.refuse("XWID", "a negative sweep width");
    const double sweep = xWidth * gaussPerUnit, center = xMin * gaussPerUnit + sweep / 2;
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    // The width first: a center beyond a float because of the width is the width's fault.
    if (!(std::fabs(sweep) <= kLargestFloat))
      return d.refuse("XWID", "beyond the workstation's single precision");
    if (!(std::fabs(center) <= kLargestFloat))
      return d.refuse("XMIN", "beyond the workstation's single precision");
    h.fieldCenter = static_cast<float>(center);
    h.fieldSweep = static_cast<float>(sweep);
    if (unit != "G") s.fieldUnit = unit;
  } else if (otherAxis) {
    s.x.name = d.text("XNAM");
    s.x.unit = unit;
    for (long long i = 0; i < xPoints; ++i)
      s.x.values.push_back(
          xPoints > 1 ? xMin + xWidth * static_cast<double>(i) / static_cast<double>(xPoints - 1)
                      : xMin);
  } else if (const KeyValue* axis = d.find("AXS1"); !axis || axis->text == "B0VL") {
    if (!d.parameter("A1CT", gauss, h.fieldCenter) || !d.parameter("A1SW", gauss, h.fieldSweep))
      return false;
    if (h.fieldSweep < 0) return d.refuse("A1SW", "a negative sweep width");
  }
  // SPTP is the time of one point: the scan time is that of all of them.
  const auto scan = [xPoints](double perPoint) { return perPoint * static_cast<double>(xPoints); };
  if (!d.parameter(
          "MWFQ", [](double hz) { return hz / kHzPerGHz; }, h.frequency))
    return false;
  // A negative frequency would give negative g-values.
  if (h.frequency < 0) return d.refuse("MWFQ", "a negative microwave frequency");
  if (!d.parameter(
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
  s.sample = d.text("SAMP");
  s.history = historyOf(dscText);

  // The type of the data file the pair was written from, where its blocks still fit it.
  if (const KeyValue* type = d.find(kTypeKey)) {
    const int blocks = s.blocks();
    if (type->text == "FLG" && blocks == 2)
      s.type = DataFileType::kGMarker;
    else if (type->text == "FGG" && blocks == 3)
      s.type = DataFileType::kGMarkerAndField;
    else if (type->text == "IMG")
      s.type = DataFileType::kImage;
    else if (type->text != "FLS" || blocks != 1)
      s.uncarried.push_back(std::string(kTypeKey) + " " + type->text + " (" +
                            std::to_string(blocks) + " spectra)");
  }
  for (const auto& [key, value] : d.keys)
    if (!isCarried(key, value.text)) s.uncarried.push_back(key);
  if (deviceLayer) s.uncarried.push_back("the device-specific layer #DSL");
  out = std::move(s);
  return true;
}

// A stack's Y values as YMIN and YWID where they are a straight line, to the last bit.
bool linearAxis(const std::vector<double>& values, double& first, double& width) {
  const size_t n = values.size() - 1;
  first = values.front();
  width = values.back() - first;
  for (size_t k = 0; k <= n; ++k)
    if (first + width * static_cast<double>(k) / static_cast<double>(n) != values[k]) return false;
  return true;
}

bool bes3tOutput(const Spectra& s, Axis axis, Bes3tOutput& out, std::string& error,
                 std::vector<std::string>& notes) {
  const ArrayHeader& h = s.header;
  // The reader refuses these, so they are not written: no sweep or frequency is negative.
  if (h.fieldSweep < 0 || h.frequency < 0) {
    error = s.source + ": the header's " +
            (h.fieldSweep < 0 ? "field sweep (" + shortestText(h.fieldSweep) + " G)"
                              : "microwave frequency (" + shortestText(h.frequency) + " GHz)") +
            " is negative: no BES3T pair holds that";
    return false;
  }
  bool other = false;  // the X axis another program's file gave, not a field
  if (axis == Axis::kDefault) {
    axis = s.hasFieldAxis() ? Axis::kField : Axis::kIndex;
    other = !s.hasFieldAxis() && s.x.present();
    if (axis == Axis::kIndex && !other)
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
  const bool complex = s.isComplex();
  double yMin = 0, yWidth = blocks - 1;
  const bool yTable = blocks > 1 && s.y.present() && !linearAxis(s.y.values, yMin, yWidth);

  std::string dsc = "#DESC\t1.2 * DESCRIPTOR INFORMATION ***********************\n";
  dsc += "*\n*\tDataset Type and Format:\n*\n";
  descLine(dsc, "DSRC", "EXP");
  descLine(dsc, "BSEQ", "BIG");
  descLine(dsc, "IKKF", complex ? "CPLX" : "REAL");
  descLine(dsc, "XTYP", axis == Axis::kG ? "IGD" : "IDX");
  descLine(dsc, "YTYP", blocks > 1 ? (yTable ? "IGD" : "IDX") : "NODATA");
  descLine(dsc, "ZTYP", "NODATA");
  dsc += "*\n*\tItem Formats:\n*\n";
  descLine(dsc, "IRFMT", "D");
  if (complex) descLine(dsc, "IIFMT", "D");
  if (axis == Axis::kG) descLine(dsc, "XFMT", "D");
  if (yTable) descLine(dsc, "YFMT", "D");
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
  } else if (other) {
    xMin = s.x.values.front();
    xWidth = s.x.values.back() - xMin;
  }
  descLine(dsc, "XMIN", shortestText(xMin));
  descLine(dsc, "XWID", shortestText(xWidth));
  if (blocks > 1) {
    descLine(dsc, "YPTS", std::to_string(blocks));
    descLine(dsc, "YMIN", shortestText(yMin));
    descLine(dsc, "YWID", shortestText(yWidth));
  }
  dsc += "*\n*\tDocumentational Text:\n*\n";
  descLine(dsc, "TITL", quoted(utf8Text(h.comment.trimmed())));
  descLine(dsc, "IRNAM", quoted("Intensity"));
  if (complex) descLine(dsc, "IINAM", quoted("Intensity"));
  descLine(dsc, "XNAM",
           quoted(axis == Axis::kField ? "Field"
                  : axis == Axis::kG   ? "g-value"
                  : other              ? s.x.name
                                       : "Point"));
  const bool yNamed = blocks > 1 && s.y.present();
  if (blocks > 1) descLine(dsc, "YNAM", quoted(yNamed ? s.y.name : "Spectrum"));
  descLine(dsc, "IRUNI", quoted(""));
  if (complex) descLine(dsc, "IIUNI", quoted(""));
  descLine(dsc, "XUNI", quoted(axis == Axis::kField ? "G" : other ? s.x.unit : ""));
  if (blocks > 1) descLine(dsc, "YUNI", quoted(yNamed ? s.y.unit : ""));
  dsc += "*\n************************************************************\n*\n";

  // SI values are the header's decimals shifted, so that 9.52 GHz is 9.52e9 Hz, not the float's
  // nearest value in Hz.
  dsc += "#SPL\t1.2 * STANDARD PARAMETER LAYER\n*\n";
  layerLine(dsc, "OPER", utf8Text(h.user.trimmed()));
  layerLine(dsc, "DATE", layerDate(utf8Text(h.date.trimmed())));
  layerLine(dsc, "TIME", utf8Text(h.time.trimmed()));
  layerLine(dsc, "EXPT", "CW");
  if (s.hasFieldAxis()) {
    layerLine(dsc, "AXS1", "B0VL");
    layerLine(dsc, "A1CT", shiftedText(h.fieldCenter, -4));
    layerLine(dsc, "A1SW", shiftedText(h.fieldSweep, -4));
  }
  if (h.frequency != 0.0f) layerLine(dsc, "MWFQ", shiftedText(h.frequency, 9));
  layerLine(dsc, "MWPW", shiftedText(h.power, -3));
  layerLine(dsc, "SPTP", shortestText(static_cast<double>(h.scanTime) / s.points));
  // The gain in decibels has no value for a gain of 0 (not set) or below.
  if (h.recGain > 0) layerLine(dsc, "RCAG", shortestText(20 * std::log10(double{h.recGain})));
  layerLine(dsc, "B0MA", shiftedText(h.modAmp, -4));
  layerLine(dsc, "RCPH", shortestText(double{h.recPhase}));
  // A blank cavity, which the data-file writer marks "?", is no resonator.
  if (const std::string cavity = h.cavity.trimmed(); !isBlankField(cavity) && cavity != "?")
    layerLine(dsc, "RESO", utf8Text(cavity));
  if (!s.sample.empty()) layerLine(dsc, "SAMP", s.sample);
  layerLine(dsc, kTypeKey,
            tagOf(s.type == DataFileType::kPlain && blocks > 1 ? DataFileType::kImage : s.type));
  out = Bes3tOutput{};
  out.dta.reserve(s.values.size() * (complex ? 16 : 8));
  for (size_t i = 0; i < s.values.size(); ++i) {
    appendBigEndian(out.dta, s.values[i]);
    if (complex) appendBigEndian(out.dta, s.imaginary[i]);
  }
  if (yTable)
    for (double v : s.y.values) appendBigEndian(out.ygf, v);
  layerLine(dsc, kValuesCheckKey, valuesCheck(out.dta));
  if (yTable) layerLine(dsc, kYTableCheckKey, valuesCheck(out.ygf));
  dsc += "*\n************************************************************\n";
  // The steps that made the values, where Bruker's own programs keep their history.
  if (!s.history.empty()) {
    dsc += "#MHL\t1.0 * MANIPULATION HISTORY LAYER\n*\n";
    for (const std::string& step : s.history) {
      std::string line = step;
      for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
      dsc += std::string(kHistoryLine) + line + "\n";
    }
    dsc += "*\n************************************************************\n";
  }

  out.dsc = std::move(dsc);
  if (axis == Axis::kG)
    for (int i = 0; i <= last; ++i) appendBigEndian(out.xgf, s.gValueAt(i));
  return true;
}

}  // namespace tavi::interchange
