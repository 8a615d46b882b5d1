#pragma once
// The spectrometer families the board serves, by the numbers the acquisition control code adds.
#include <cstdint>

namespace tavi {

enum : int16_t { kVarianExternal = 0, kBruker = 2, kVarianInternal = 4 };

}  // namespace tavi
