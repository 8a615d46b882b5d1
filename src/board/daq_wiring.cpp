#include "board/daq_wiring.h"

#include <charconv>
#include <map>
#include <string_view>
#include <utility>

#include "platform/files/files.h"

namespace tavi {
namespace {

struct SignalText {
  const char* name;
  const char* meaning;
};
constexpr SignalText kSignalTexts[kDaqSignals] = {
    {"signal", "the spectrometer's signal input"},
    {"pen", "analogue output 0, the recorder's pen"},
    {"sweep", "analogue output 1, the field sweep"},
    {"busy", "the spectrometer's busy line"},
    {"point_clock", "the spectrometer's point clock"},
    {"sweep_clock", "the divided sweep clock"},
    {"g_marker", "the g-marker line"},
    {"field_marker", "the field-marker line"},
    {"sense", "the trigger input"},
    {"scan_control", "the scan-control line"},
    {"trigger", "the trigger output"},
    {"sweep_divider", "the sweep clock's divider"},
};

struct Parse {
  DaqWiring wiring;
  std::string default_device;
  std::array<bool, kDaqSignals> has_subdevice{};
  std::array<bool, kDaqSignals> has_channel{};
  std::string error;  // the first complaint
};

bool wholeNumber(const char* text, int& out) {
  const std::string s = text;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

int signalOfSection(const std::string& section) {
  for (int i = 0; i < kDaqSignals; ++i)
    if (section == kSignalTexts[i].name) return i;
  return -1;
}

// One key of the file; a zero return makes the line the file's error.
int takeKey(void* user, const char* section, const char* key, const char* value) {
  Parse& p = *static_cast<Parse*>(user);
  auto complain = [&](const std::string& message) {
    if (p.error.empty()) p.error = message;
    return 0;
  };
  const std::string s = section, k = key;
  if (s.empty()) {
    if (k != "device") return complain("unknown key " + k + " before the first signal");
    p.default_device = value;
    return 1;
  }
  const int i = signalOfSection(s);
  if (i < 0) return complain("unknown signal [" + s + "]");
  WiredChannel& w = p.wiring.signals[static_cast<size_t>(i)];
  if (k == "device") {
    w.device = value;
    return 1;
  }
  if (k == "aref") {
    const std::string v = value;
    if (v == "ground")
      w.channel.aref = 0;
    else if (v == "common")
      w.channel.aref = 1;
    else if (v == "differential")
      w.channel.aref = 2;
    else
      return complain("[" + s + "] aref wants ground, common or differential, not " + v);
    return 1;
  }
  int number = 0;
  if (k == "point_clock_start") {
    const std::string v = value;
    const size_t blank = v.find(' ');
    const std::string how = v.substr(0, blank);
    if (i != static_cast<int>(DaqSignal::kSignal))
      return complain("point_clock_start belongs in [signal], not [" + s + "]");
    if ((how != "scan_begin" && how != "convert") || blank == std::string::npos ||
        !wholeNumber(v.substr(blank + 1).c_str(), number) || number < 0)
      return complain("[signal] point_clock_start wants scan_begin N or convert N (N the card's "
                      "trigger input), not " + v);
    p.wiring.pointClockStart = {true,
                                how == "convert" ? DaqExternalStart::kConvert
                                                 : DaqExternalStart::kScanBegin,
                                number};
    return 1;
  }
  if (k != "subdevice" && k != "channel" && k != "range")
    return complain("unknown key " + k + " in [" + s + "]");
  if (!wholeNumber(value, number))
    return complain("[" + s + "] " + k + " wants a whole number, not " + value);
  if (k == "subdevice") {
    w.channel.subdevice = number;
    p.has_subdevice[static_cast<size_t>(i)] = true;
  } else if (k == "channel") {
    w.channel.channel = number;
    p.has_channel[static_cast<size_t>(i)] = true;
  } else {
    w.channel.range = number;
  }
  return 1;
}

}  // namespace

const char* daqSignalName(DaqSignal s) { return kSignalTexts[static_cast<int>(s)].name; }
const char* daqSignalMeaning(DaqSignal s) { return kSignalTexts[static_cast<int>(s)].meaning; }

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The text before a ";" that begins a comment: at the start or after a blank.
std::string_view beforeComment(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == ';' && (i == 0 || isBlank(text[i - 1]))) return text.substr(0, i);
  return text;
}

// The INI rules the wiring file has always been read by (those of inih, which read it before):
// "[section]", "key = value" or "key : value", whole-line comments after ";" or "#", comments
// after a blank and ";", a byte-order mark at the start. Lines may be of any length, and a
// section or a key given twice is refused with both lines, which the system's inih (lines of
// 200 bytes, no line numbers for the caller) cannot do. 0, or the line of the first error.
int parseIni(const std::string& text, Parse& p) {
  std::map<std::string, int, std::less<>> sections;                 // name, its line
  std::map<std::pair<std::string, std::string>, int> keys;          // section and key, its line
  std::string section;
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  for (int line = 1; !rest.empty(); ++line) {
    const size_t end = rest.find('\n');
    const std::string_view whole = trimmed(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (whole.empty() || whole.front() == ';' || whole.front() == '#') continue;
    const std::string_view content = trimmed(beforeComment(whole));
    if (content.front() == '[') {
      const size_t close = content.find(']');
      if (close == std::string_view::npos) {
        p.error = "a section without its \"]\"";
        return line;
      }
      section = std::string(trimmed(content.substr(1, close - 1)));
      if (const auto [at, added] = sections.emplace(section, line); !added) {
        p.error = "[" + section + "] again: it begins on line " + std::to_string(at->second);
        return line;
      }
      continue;
    }
    const size_t separator = content.find_first_of("=:");
    if (separator == std::string_view::npos) {
      p.error = "not a key = value";
      return line;
    }
    const std::string key(trimmed(content.substr(0, separator)));
    const std::string value(trimmed(content.substr(separator + 1)));
    if (const auto [at, added] = keys.emplace(std::pair{section, key}, line); !added) {
      p.error = key + (section.empty() ? std::string(" before the first signal")
                                       : " in [" + section + "]") +
                " again: it is given on line " + std::to_string(at->second);
      return line;
    }
    if (!takeKey(&p, section.c_str(), key.c_str(), value.c_str())) return line;
  }
  return 0;
}

}  // namespace

bool parseDaqWiring(const std::string& text, DaqWiring& out, std::string& error) {
  Parse p;
  const int line = parseIni(text, p);
  if (line != 0) {
    error = "line " + std::to_string(line) + ": " + p.error;
    return false;
  }
  for (size_t i = 0; i < p.wiring.signals.size(); ++i) {
    WiredChannel& w = p.wiring.signals[i];
    const std::string section = std::string("[") + kSignalTexts[i].name + "]";
    const bool named = p.has_subdevice[i] || p.has_channel[i] || !w.device.empty();
    if (!named) continue;
    if (!p.has_subdevice[i] || !p.has_channel[i]) {
      error = section + " needs a subdevice and a channel";
      return false;
    }
    if (w.device.empty()) w.device = p.default_device;
    if (w.device.empty()) {
      error = section + " names no device, and the file gives none before its first signal";
      return false;
    }
    w.wired = true;
  }
  out = p.wiring;
  return true;
}

bool readDaqWiring(const std::string& path, DaqWiring& out, std::string& error) {
  // Far beyond any card's wiring, and small enough that no device or stray file is read into
  // memory without end.
  constexpr uint64_t kLargestWiringBytes = 1u << 20;
  std::string text;
  if (const ErrorNumber e = readRegularFile(path, kLargestWiringBytes, text)) {
    error = "cannot read the wiring file " + path + ": " +
            readFailureReason(path, e, kLargestWiringBytes);
    return false;
  }
  if (!parseDaqWiring(text, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace tavi
