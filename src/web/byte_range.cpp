#include "web/byte_range.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace tavi::web {
namespace {

// Digits only, the whole of the text; false for none or too many.
bool number(std::string_view text, uint64_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

ByteRange byteRangeOf(std::string_view header, size_t size) {
  ByteRange whole;
  header = trimmed(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() < kUnit.size()) return whole;
  for (size_t k = 0; k < kUnit.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(header[k])) != kUnit[k]) return whole;
  const std::string_view ranges = trimmed(header.substr(kUnit.size()));
  if (ranges.find(',') != std::string_view::npos) return whole;
  const size_t dash = ranges.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view from = trimmed(ranges.substr(0, dash)), to = trimmed(ranges.substr(dash + 1));
  uint64_t first = 0, last = 0;
  ByteRange r;
  r.kind = ByteRange::kPart;
  if (from.empty()) {
    // The last bytes.
    if (!number(to, last)) return whole;
    if (last == 0 || size == 0) return {ByteRange::kUnsatisfiable, 0, 0};
    r.first = last >= size ? 0 : size - static_cast<size_t>(last);
    r.last = size - 1;
    return r;
  }
  if (!number(from, first)) return whole;
  if (to.empty()) {
    last = size == 0 ? 0 : size - 1;
  } else if (!number(to, last) || last < first) {
    return whole;
  }
  if (first >= size) return {ByteRange::kUnsatisfiable, 0, 0};
  r.first = static_cast<size_t>(first);
  r.last = static_cast<size_t>(std::min<uint64_t>(last, size - 1));
  return r;
}

}  // namespace tavi::web
