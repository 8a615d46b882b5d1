#pragma once
// The second axis of a stack read from another program's file, kept beside the arrays its rows
// went to: the series operations take each array's power, modulation, time or temperature from
// it, since the stack's arrays share one header, and the stack written again carries it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/workspace.h"
#include "interchange/blocks.h"

namespace tavi {

// The samples and length of array a as they stand, as one number: a row changed since it was
// read (acquired over, manipulated, read again from another file) no longer matches.
uint64_t arrayFingerprint(const Workspace& ws, int a);

// Keeps `values` (one a row, the first row in array `first`) with the axis' name and unit.
void keepStackAxis(Workspace& ws, int first, const std::string& source, const std::string& name,
                   const std::string& unit, const std::vector<double>& values);

struct StackAxisValue {
  double value = 0;
  std::string name, unit;  // as the file spells them
  std::string source;
};

// Array a's value on the kept axis; none when a is no row of it or has changed since.
std::optional<StackAxisValue> stackAxisValue(const Workspace& ws, int a);

// The kept axis of arrays first to first + further, for writing them again as a stack; empty
// unless every one of them is a row of it as read.
interchange::NamedAxis stackAxisOf(const Workspace& ws, int first, int further);

}  // namespace tavi
