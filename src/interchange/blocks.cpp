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
  const auto first = s.values.begin() + static_cast<std::ptrdiff_t>(k) * s.points;
  s.values = std::vector<double>(first, first + s.points);
  s.type = DataFileType::kPlain;
  return true;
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
      if (s.blocks() > 1) return title + " (" + std::to_string(b) + ")";
      return title;
    case DataFileType::kPlain:
      break;
  }
  return title;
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
