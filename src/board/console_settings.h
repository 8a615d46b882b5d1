#pragma once
#include <vector>
// The spectrometer console's settings as the program knows them. A card of its own cannot tell
// them; the simulator's console is told by the launcher, so that an acquisition can fill a
// header left 0 and warn about one that disagrees.
namespace tavi {

struct SpectrometerConsole {
  bool known = false;      // the settings below are the console's (the simulator's only)
  float fieldCenter = 0;   // gauss
  float fieldSweep = 0;    // gauss
  float frequency = 0;     // GHz
  float power = 0;         // milliwatts
  float recGain = 0;
  float modAmp = 0;        // gauss
  float timeConstant = 0;  // seconds; no header field holds it
  // A power series (--power-series): the milliwatts the operator is asked to set before each
  // array of a sequential run of as many arrays; empty for none. Any console, not only the
  // simulator's.
  std::vector<float> powerSeries;
};

}  // namespace tavi
