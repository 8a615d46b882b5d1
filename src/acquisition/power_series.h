#pragma once
// A power series acquired as a sequential run: the powers listed at start-up (--power-series),
// one array each, and a sequential run of as many arrays; before each array the run asks for the
// next power to be set on the console ("Set the microwave power to 2.0 mW, then hit ENTER") and
// keeps it in that array's header.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// The powers of a typed list ("0.5 1 2 4" or "0.5,1,2,4"), each above 0 and at most 200 mW, two
// to `most` of them; nothing with the reason in `error` otherwise.
std::optional<std::vector<float>> readPowerList(std::string_view text, int most, std::string& error);

// The series' powers when the sequential run has as many arrays, else none (a run of another
// length is a plain sequential run).
const std::vector<float>* activePowerSeries(const Workspace& ws);

// "2.0", "0.5", "12.5": the power as the request says it, at least one decimal.
std::string powerText(float milliwatts);

// Before array `array` of the run: the request on line 1, the console told (a simulated
// operator sets it), the header's power set, and Enter awaited.
void askForPower(Workspace& ws, Platform& p, int array, float milliwatts);

}  // namespace tavi
