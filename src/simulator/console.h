#pragma once
// The simulated spectrometer's console: the settings an operator would read off its panel (field
// centre and sweep, frequency, power, receiver gain, modulation amplitude, time constant), set
// from "KEY=VALUE,..." and told in one line.
#include <string>
#include <string_view>

#include "simulator/epr_spectrometer.h"

namespace tavi {

// The keys, their units and their ranges, in the order the console is told:
// center=G, sweep=G, frequency=GHz, power=mW, gain, modulation=G, time-constant=s,
// temperature=K (the sample's; told only away from the reference 295 K).
// Applies each KEY=VALUE of `text` to `settings`; false with the reason in `error` for an
// unknown key, a value that is not a number or one outside its range.
bool setConsole(std::string_view text, SpectrometerSettings& settings, std::string& error);

// "field centre 3350 G, sweep 100 G, frequency 9.4 GHz, power 2 mW, receiver gain 1,
// modulation 1 G, time constant 0 s".
std::string consoleText(const SpectrometerSettings& settings);

}  // namespace tavi
