#include "platform/numbers.h"

#include <cstdio>

namespace tavi {

std::string formatInteger(long long value) {
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string out(1, value < 0 ? '-' : ' ');
  out += std::to_string(magnitude);
  out += ' ';
  return out;
}

// Provisional: seven significant digits through printf; the exact rules replace it.
std::string formatSingle(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value < 0 ? -value : value));
  std::string out(1, value < 0 ? '-' : ' ');
  out += buf;
  out += ' ';
  return out;
}

int nextPrintZone(int column) { return ((column - 1) / 14 + 1) * 14 + 1; }

}  // namespace tavi
