#include "files/stack_axis.h"

#include <algorithm>

namespace tavi {

uint64_t arrayFingerprint(const Workspace& ws, int a) {
  // FNV-1a over the length and the samples up to the last point.
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](uint16_t v) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= (v >> shift) & 0xFFu;
      hash *= 1099511628211ull;
    }
  };
  const ArrayHeader& h = ws.ArrayHeaders[static_cast<size_t>(a)];
  const int last = std::clamp<int>(h.lastPoint, 0, ws.MaxPoint);
  mix(static_cast<uint16_t>(h.lastPoint));
  for (int i = 0; i <= last; ++i) mix(static_cast<uint16_t>(ws.sample(a, i)));
  return hash;
}

void keepStackAxis(Workspace& ws, int first, const std::string& source, const std::string& name,
                   const std::string& unit, const std::vector<double>& values) {
  StackAxisRead& kept = ws.Files.StackAxis;
  kept = StackAxisRead{source, name, unit, static_cast<int16_t>(first), values, {}};
  for (size_t k = 0; k < values.size(); ++k)
    kept.fingerprints.push_back(arrayFingerprint(ws, first + static_cast<int>(k)));
}

std::optional<StackAxisValue> stackAxisValue(const Workspace& ws, int a) {
  const StackAxisRead& kept = ws.Files.StackAxis;
  const int row = a - kept.firstArray;
  if (kept.firstArray < 0 || row < 0 || row >= static_cast<int>(kept.values.size()) ||
      a > ws.MaxArray || row >= static_cast<int>(kept.fingerprints.size()) ||
      kept.fingerprints[static_cast<size_t>(row)] != arrayFingerprint(ws, a))
    return std::nullopt;
  return StackAxisValue{kept.values[static_cast<size_t>(row)], kept.name, kept.unit, kept.source};
}

interchange::NamedAxis stackAxisOf(const Workspace& ws, int first, int further) {
  interchange::NamedAxis axis{ws.Files.StackAxis.name, ws.Files.StackAxis.unit, {}};
  for (int a = first; a <= first + further; ++a) {
    const std::optional<StackAxisValue> v = stackAxisValue(ws, a);
    if (!v) return {};
    axis.values.push_back(v->value);
  }
  return axis;
}

}  // namespace tavi
