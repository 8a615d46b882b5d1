#include "platform/numbers.h"

#include <cstdio>

namespace tavi {

std::string formatInteger(long long value) {
  std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : static_cast<unsigned long long>(value));
  return (value < 0 ? "-" : " ") + digits + " ";
}

// Provisional: seven significant digits through printf; the exact rules replace it.
std::string formatSingle(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value < 0 ? -value : value));
  return (value < 0 ? "-" : " ") + std::string(buf) + " ";
}

int nextPrintZone(int column) { return ((column - 1) / 14 + 1) * 14 + 1; }

}  // namespace tavi
