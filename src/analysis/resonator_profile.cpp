#include "analysis/resonator_profile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "platform/text/numbers.h"

namespace tavi {

bool parseResonatorProfile(const std::string& name, const std::string& text, ResonatorProfile& out,
                           std::string& error) {
  out = ResonatorProfile{name, {}, {}};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream fields(line);
    std::string a, b, rest;
    fields >> a >> b;
    double z = 0, s = 0;
    const std::string at = name + " line " + std::to_string(number) + ": ";
    if (b.empty() || (fields >> rest) || !parseNumericAnswer(a, z) || !parseNumericAnswer(b, s)) {
      error = at + "not a position and a sensitivity";
      return false;
    }
    if (!(s >= 0) || !std::isfinite(z) || !std::isfinite(s)) {
      error = at + "a sensitivity is 0 or more";
      return false;
    }
    if (!out.positions.empty() && !(z > out.positions.back())) {
      error = at + "the positions must increase";
      return false;
    }
    out.positions.push_back(z);
    out.sensitivities.push_back(s);
  }
  if (out.positions.size() < 2 ||
      *std::max_element(out.sensitivities.begin(), out.sensitivities.end()) <= 0) {
    error = name + ": a profile needs two points or more and a sensitivity above 0";
    return false;
  }
  return true;
}

double profileIntegral(const ResonatorProfile& p, double height) {
  const double low = -height / 2, high = height / 2;
  double sum = 0;
  for (size_t i = 0; i + 1 < p.positions.size(); ++i) {
    const double z0 = p.positions[i], z1 = p.positions[i + 1];
    const double a = std::max(z0, low), b = std::min(z1, high);
    if (b <= a) continue;
    const auto at = [&](double z) {
      return p.sensitivities[i] + (p.sensitivities[i + 1] - p.sensitivities[i]) * (z - z0) / (z1 - z0);
    };
    sum += (at(a) + at(b)) / 2 * (b - a);
  }
  return sum;
}

double geometryFactor(const ResonatorProfile& p, double innerDiameter, double fillHeight) {
  return std::numbers::pi * innerDiameter * innerDiameter / 4 * profileIntegral(p, fillHeight);
}

}  // namespace tavi
