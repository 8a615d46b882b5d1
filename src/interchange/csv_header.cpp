#include "interchange/csv_header.h"

#include <charconv>
#include <cmath>

#include "interchange/blocks.h"

namespace tavi::interchange {
namespace {

struct NumberField {
  const char* name;
  float ArrayHeader::*field;
};
constexpr NumberField kNumbers[] = {
    {"receiver_gain", &ArrayHeader::recGain}, {"scan_time", &ArrayHeader::scanTime},
    {"modulation_G", &ArrayHeader::modAmp},   {"receiver_phase", &ArrayHeader::recPhase},
    {"power_mW", &ArrayHeader::power},
};

// Each text field by name, with its reading and its writing.
template <typename F>
void forTexts(ArrayHeader& h, F&& f) {
  f("user", h.user);
  f("date", h.date);
  f("time", h.time);
  f("cavity", h.cavity);
}

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

std::string csvHeaderNotes(const ArrayHeader& header) {
  std::string text;
  for (const NumberField& n : kNumbers) {
    if (header.*n.field == 0) continue;
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, header.*n.field).ptr;
    text += "# " + std::string(n.name) + ": " + std::string(buf, end) + "\r\n";
  }
  ArrayHeader h = header;
  forTexts(h, [&text](const char* name, const auto& field) {
    const std::string value = field.trimmed();
    if (value.find_first_not_of(' ') != std::string::npos)
      text += "# " + std::string(name) + ": " + oneLine(utf8Text(value)) + "\r\n";
  });
  return text;
}

bool takeCsvHeaderNote(std::string_view note, ArrayHeader& h) {
  const size_t colon = note.find(": ");
  if (colon == std::string_view::npos) return false;
  const std::string_view name = note.substr(0, colon), value = note.substr(colon + 2);
  for (const NumberField& n : kNumbers) {
    if (name != n.name) continue;
    float v = 0;
    const auto [rest, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec == std::errc() && rest == value.data() + value.size() && std::isfinite(v)) h.*n.field = v;
    return true;
  }
  bool taken = false;
  forTexts(h, [&](const char* field, auto& text) {
    if (name != field) return;
    text = pcText(value);
    taken = true;
  });
  return taken;
}

}  // namespace tavi::interchange
