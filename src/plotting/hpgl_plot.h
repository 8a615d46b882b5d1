#pragma once
// " PLOT this array": the HP-GL stream of CurrentArray (plotting/hpgl_stream.h) sent to the pen
// plotter on the serial line, or, for plotter type Other, written into a file.
//
// The line is first opened with a 1000 ms clear-to-send time-out and an empty line is written as
// a probe: a plotter that is missing, off line or not ready fails it ("Device not ready") and
// nothing else is sent. Then the line is opened again with the 65535 ms time-out of the long
// plot and the stream goes out one line a write; a write that fails is reported and the next one
// goes on. The answer to the extended-error query of the first write is read, up to
// kAnswerTimeoutMs, and not used; a missing answer is reported once. While a write has waited a
// whole second for a plotter that takes nothing, Ctrl-X ends the plot. The line stays open until
// the next plot.
#include <string>

#include "core/workspace.h"
#include "platform/platform.h"
#include "plotting/hpgl_stream.h"

namespace tavi {

inline constexpr const char* kPlotterProbeOptions = "COM1:9600,N,8,1,RS,CS1000,DS,CD";
inline constexpr const char* kPlotterOptions = "COM1:9600,N,8,1,RS,CS65535,DS,CD";

// The plot of CurrentArray on the pen plotter.
void plotOnPenPlotter(Workspace& ws, Platform& p);

// Plotter type "Other": the same stream written into NAME.PLT in the WRITE path, NAME being the
// array's fileName or, when that is blank, "PLOT" and the array number in two digits. The file
// replaces an older one only when it is complete; then "Plot written to " and the name show.
void plotToFile(Workspace& ws, Platform& p);
// The file's name and extension for an array, without the path.
std::string plotFileName(const Workspace& ws, int array);

// The stream on a line already open for the plot: one write a line, the query's answer after
// the first. False when the operator stopped it with Ctrl-X (the message has been shown).
bool sendHpglStream(Workspace& ws, Platform& p, const HpglStream& stream);

}  // namespace tavi
