#pragma once
// A series acquired as a sequential run, asked for at start-up (--power-series,
// --modulation-series, --temperature-series, --kinetics-interval):
//   - a setting series has one value for each array of a sequential run of as many arrays;
//     before each array the run asks for it to be set on the console ("Set the microwave power
//     to 2.0 mW, then hit ENTER") and keeps it in that array's header (the power, the modulation
//     amplitude) or, for the temperature that no header field holds, in the run's own record;
//   - a kinetics run takes the arrays of any sequential run at fixed intervals, from one
//     array's start to the next, each array's date and time in its header.
// At the end of a whole run the fit of its series is offered.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/console_settings.h"
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// The values of a typed list ("0.5 1 2 4" or "0.5,1,2,4"), each above 0 and at most `highest`
// `unit`, two to `most` of them; nothing with the reason in `error` otherwise. `what` names one
// value in the reason ("Not a power: x").
std::optional<std::vector<float>> readSeriesList(std::string_view text, int most, float highest,
                                                 std::string_view what, std::string_view unit,
                                                 std::string& error);
std::optional<std::vector<float>> readPowerList(std::string_view text, int most, std::string& error);

// The series plan when it applies to the sequential run as it is set (a setting series as many
// values as the run has arrays; kinetics a run of two arrays or more), else none: a plain
// sequential run.
const SeriesPlan* activeSeries(const Workspace& ws);

// "2.0", "0.5", "12.5": a value as the request says it, at least one decimal.
std::string powerText(float milliwatts);
// The request before an array: "Set the microwave power to 2.0 mW, then hit ENTER",
// "Set the modulation amplitude to 2.0 G, then hit ENTER",
// "Set the temperature to 100.0 K, then hit ENTER".
std::string settingRequest(RunSeries kind, float value);

// Before array `array` of a setting series: the request on line 1, the console told (a
// simulated operator sets it), the array's record set, and Enter awaited.
void askForSetting(Workspace& ws, Platform& p, RunSeries kind, int array, float value);

// Kinetics: waits on line 1 until the clock's elapsedNs reaches `startNs`, the time of day the
// array starts at shown; Ctrl-W pauses the run, Ctrl-X aborts it (false then, AcqState set).
bool waitForArrayStart(Workspace& ws, Platform& p, int array, int64_t startNs);

// The series' name in the offer ("Fit the power saturation series now (Y/N)? ").
const char* seriesRunName(RunSeries kind);
std::string fitOffer(RunSeries kind);

}  // namespace tavi
