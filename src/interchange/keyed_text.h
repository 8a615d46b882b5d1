#pragma once
// Parameter files of "KEY value" lines (Bruker's BES3T descriptor, the ESP and WinEPR parameter
// file): the keys as read, with their lines, and the messages that name a key of a file.
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include "interchange/blocks.h"

namespace tavi::interchange {

// Counts beyond this are no file's: it keeps points x spectra x 8 bytes inside 64 bits.
inline constexpr double kMostPointsOnAnAxis = 1e9;

struct KeyValue {
  std::string text;
  int line = 0;
};

using KeyValues = std::map<std::string, KeyValue, std::less<>>;

// Messages about one key of one file.
struct KeyedFile {
  const std::string& name;
  KeyValues keys;
  std::string& error;

  const KeyValue* find(std::string_view key) const {
    const auto it = keys.find(key);
    return it == keys.end() ? nullptr : &it->second;
  }
  bool refuse(std::string_view key, const std::string& why) {
    const KeyValue* v = find(key);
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
    const KeyValue* v = find(key);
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
  // A parameter in the file's unit, as the workstation's single-precision value.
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
    const KeyValue* v = find(key);
    return v ? v->text : std::string();
  }
};

}  // namespace tavi::interchange
