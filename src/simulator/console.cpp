/*
 * Reads and prints the simulated spectrometer's console through one table, whose rows tie a typed
 * key to a double member of SpectrometerSettings, its limits, label and unit. setConsole parses
 * the text item by item into a copy and hands it back only once the whole text has passed;
 * consoleText walks the same rows to print. Neither touches a Spectrometer, so one that takes a
 * new frequency still needs updateSample.
 */
#include "simulator/console.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tavi {
namespace {

// A further double setting needs only a new row: parsing, the list in the unknown-key message and
// consoleText all loop over the table, in row order.
struct ConsoleKey {
  const char* key;
  double SpectrometerSettings::*field;
  double low, high;    // accepted values; low itself only where low_open is false
  bool low_open;
  const char* label;   // as consoleText names it
  const char* unit;
};

// The ranges are the header fields' (a value the parameter menu would refuse cannot be typed to
// match), the field at least a sweep's half above 0.
constexpr ConsoleKey kKeys[] = {
    {"center", &SpectrometerSettings::center_field_g, 0, 13000, true, "field centre", " G"},
    {"sweep", &SpectrometerSettings::sweep_width_g, 0, 10000, true, "sweep", " G"},
    {"frequency", &SpectrometerSettings::frequency_ghz, 0, 100, true, "frequency", " GHz"},
    {"power", &SpectrometerSettings::power_mw, 0, 200, true, "power", " mW"},
    {"gain", &SpectrometerSettings::receiver_gain, 0, 10000000, true, "receiver gain", ""},
    {"modulation", &SpectrometerSettings::modulation_g, 0, 100, true, "modulation", " G"},
    {"time-constant", &SpectrometerSettings::time_constant_s, 0, 100, false, "time constant", " s"},
    {"temperature", &SpectrometerSettings::temperature_k, 0, 1000, true, "temperature", " K"},
};

std::string keyList() {
  std::string list;
  for (const ConsoleKey& k : kKeys) list += std::string(list.empty() ? "" : ", ") + k.key;
  return list;
}

std::string shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

bool setConsole(std::string_view text, SpectrometerSettings& settings, std::string& error) {
  SpectrometerSettings set = settings;
  size_t at = 0;
  // The <= lets an empty last item in, so an empty text or a trailing comma, as in "gain=2,", is
  // refused as an unknown key.
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(at, end - at);
    at = end + 1;
    const size_t equals = item.find('=');
    const std::string_view key = item.substr(0, equals);
    const ConsoleKey* found = nullptr;
    for (const ConsoleKey& k : kKeys)
      if (key == k.key) found = &k;
    if (!found) {
      error = "unknown console setting '" + std::string(key) + "' (" + keyList() + ")";
      return false;
    }
    const std::string_view value = equals == std::string_view::npos ? "" : item.substr(equals + 1);
    double v = 0;
    const auto [rest, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // from_chars stops at the first character it cannot use, so "100G" fails on rest. It also
    // reads "nan", which would slip past both range comparisons below.
    if (value.empty() || ec != std::errc() || rest != value.data() + value.size() ||
        !std::isfinite(v)) {
      error = std::string(found->key) + " wants a number, not '" + std::string(value) + "'";
      return false;
    }
    if ((found->low_open ? v <= found->low : v < found->low) || v > found->high) {
      error = std::string(found->key) + " must be " + (found->low_open ? "above " : "from ") +
              shown(found->low) + (found->low_open ? " and at most " : " to ") +
              shown(found->high) + found->unit + ", not " + std::string(value);
      return false;
    }
    set.*found->field = v;
  }
  // Checked after the loop on the merged values, so key order does not matter and an omitted key
  // counts with its present value: centre 100 with sweep 150 starts at 25 G and passes, with sweep
  // 200 it starts at 0 and is refused.
  if (set.center_field_g - set.sweep_width_g / 2 <= 0) {
    error = "the sweep reaches 0 G: centre " + shown(set.center_field_g) + " G, sweep " +
            shown(set.sweep_width_g) + " G";
    return false;
  }
  settings = set;
  return true;
}

std::string consoleText(const SpectrometerSettings& settings) {
  std::string text;
  for (const ConsoleKey& k : kKeys) {
    // A sample at room temperature is not told: the line reads as it did before the cryostat.
    if (k.field == &SpectrometerSettings::temperature_k && settings.temperature_k == kReferenceTemperatureK)
      continue;
    text += std::string(text.empty() ? "" : ", ") + k.label + " " + shown(settings.*k.field) + k.unit;
  }
  return text;
}

}  // namespace tavi
