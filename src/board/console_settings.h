#pragma once
#include <vector>
// The spectrometer console's settings as the program knows them. A card of its own cannot tell
// them; the simulator's console is told by the launcher, so that an acquisition can fill a
// header left 0 and warn about one that disagrees.
namespace tavi {

// A series acquired as a sequential run, asked for at start-up: before each array the operator
// is asked to set the array's power, modulation amplitude or temperature on the console, or the
// arrays are taken at fixed intervals (kinetics). Any console, not only the simulator's.
enum class RunSeries { none, power, modulation, temperature, kinetics };
struct SeriesPlan {
  RunSeries kind = RunSeries::none;
  std::vector<float> values;  // mW, G or K, one for each array
  double intervalSeconds = 0;  // kinetics: from one array's start to the next
};

struct SpectrometerConsole {
  bool known = false;      // the settings below are the console's (the simulator's only)
  float fieldCenter = 0;   // gauss
  float fieldSweep = 0;    // gauss
  float frequency = 0;     // GHz
  float power = 0;         // milliwatts
  float recGain = 0;
  float modAmp = 0;        // gauss
  float timeConstant = 0;  // seconds; no header field holds it
  float temperature = 0;   // K of the sample; no header field holds it (0: not known)
  SeriesPlan series;
};

}  // namespace tavi
