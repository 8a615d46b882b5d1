#pragma once
// The header of an acquired array against the spectrometer console, when the console is known
// (the simulator's): fields left 0 take the console's settings, and a field axis that would put
// the lines elsewhere than the console does is named. Plain functions of a header and a console.
#include <string>

#include "board/console_settings.h"
#include "core/workspace.h"

namespace tavi {

// Field centre, sweep, frequency, power, receiver gain and modulation amplitude left 0 take the
// console's. Returns what was filled, "FC= 3350 FS= 100 ..." in the listings' labels; empty
// when nothing was (or the console is not known).
std::string fillFromConsole(ArrayHeader& h, const SpectrometerConsole& c);

// The header's field centre, sweep and frequency against the console's, each as the field it
// moves: empty when every one is within a hundredth of the console's sweep, otherwise
// "FC= 3500 (console 3350)" and so on for each that is not.
std::string consoleDisagreement(const ArrayHeader& h, const SpectrometerConsole& c);

}  // namespace tavi
