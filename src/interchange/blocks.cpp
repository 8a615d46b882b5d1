#include "interchange/blocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "parameters/field_axis.h"
#include "platform/text/code_page.h"

namespace tavi::interchange {

float Spectra::fieldAt(int point) const { return tavi::fieldAt(header, points - 1, point); }

float Spectra::gValueAt(int point) const { return tavi::gValueAt(header, points - 1, point); }

void setPoints(Spectra& s, int points) {
  s.points = points;
  s.header.lastPoint = static_cast<int16_t>(std::clamp(points - 1, 0, 32767));
}

bool keepBlock(Spectra& s, int k) {
  if (k < 0 || k >= s.blocks()) return false;
  const auto keep = [&](std::vector<double>& values) {
    if (values.empty()) return;
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(k) * s.points;
    values = std::vector<double>(first, first + s.points);
  };
  keep(s.values);
  keep(s.imaginary);
  if (s.y.present()) s.y.values = {s.y.values[static_cast<size_t>(k)]};
  s.type = DataFileType::kPlain;
  return true;
}

void keepPart(Spectra& s, Part part) {
  if (!s.isComplex()) return;
  if (part == Part::kImaginary) {
    s.values.swap(s.imaginary);
  } else if (part == Part::kMagnitude) {
    for (size_t i = 0; i < s.values.size(); ++i) s.values[i] = std::hypot(s.values[i], s.imaginary[i]);
  }
  s.imaginary.clear();
}

std::string partNote(Part part) {
  switch (part) {
    case Part::kImaginary: return " (imaginary part)";
    case Part::kMagnitude: return " (magnitude)";
    case Part::kReal: break;
  }
  return " (real part)";
}

std::string blockName(const Spectra& s, int b) {
  std::string title = s.header.comment.trimmed();
  if (isBlankField(title) || title == "?") title = "signal";
  switch (s.type) {
    case DataFileType::kGMarker:
    case DataFileType::kGMarkerAndField:
      if (b == 1) return std::string(kGMarkerName);
      if (b == 2) return std::string(kFieldMarkerName);
      return title;
    case DataFileType::kImage:
      if (s.y.present() && static_cast<size_t>(b) < s.y.values.size()) {
        std::string y = s.y.name;
        for (const std::string& part : {shortestText(s.y.values[static_cast<size_t>(b)]), s.y.unit})
          if (!part.empty()) y += (y.empty() ? "" : " ") + part;
        return title + " (" + pcText(y) + ")";
      }
      if (s.blocks() > 1) return title + " (" + std::to_string(b) + ")";
      return title;
    case DataFileType::kPlain:
      break;
  }
  return title;
}

bool isTimeOrFrequencyUnit(const std::string& unit) {
  static const char* const kUnits[] = {"s",   "ms", "us",  "ns",  "ps",  "\xB5s", "\xC2\xB5s",
                                       "min", "Hz", "kHz", "MHz", "GHz", "THz"};
  for (const char* u : kUnits)
    if (unit == u) return true;
  return false;
}

std::string utf8Text(std::string_view pc) { return utf8OfPcText(pc); }

std::string pcText(std::string_view utf8) {
  std::string out;
  pcTextOfHostName(utf8, out);
  return out;
}

std::string shortestText(double value) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

std::string shortestText(float value) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

std::string shiftedText(float value, int exponent) {
  std::string typed = shortestText(value);
  if (const size_t e = typed.find('e'); e != std::string::npos) {
    exponent += std::stoi(typed.substr(e + 1));
    typed.resize(e);
  }
  typed += "e" + std::to_string(exponent);
  double shifted = 0;
  std::from_chars(typed.data(), typed.data() + typed.size(), shifted);
  return shortestText(shifted);
}

bool parseNumber(std::string_view text, double& value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  // from_chars takes "inf" and "nan" too; a number starts with a sign, a digit or a point.
  const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
  if (!(first == '.' || (first >= '0' && first <= '9'))) return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
    return false;
  value = parsed;
  return true;
}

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

int lineAt(std::string_view text, size_t position) {
  position = std::min(position, text.size());
  int line = 1;
  for (size_t i = 0; i < position; ++i) {
    if (text[i] == '\n')
      ++line;
    else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
      ++line;
  }
  return line;
}

}  // namespace tavi::interchange
