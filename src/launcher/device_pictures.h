#pragma once
// What the simulated devices drew, as the pictures the launcher's options ask for: the emulated
// plotter's pages (--plot-picture) and the chart recorder's paper (--recorder). A picture that
// cannot be written is told on standard error, an older file of its name stays as it was, and the
// run goes on.
//
// When they are written:
//   a plot's page   whenever the plot ends: its pen is put away (SP0), the next plot begins (IN),
//                   the line is closed, or the run ends. While the run has had one plot its page
//                   is the named file; once a second plot ends, the first page becomes NAME-1.EXT
//                   and the second NAME-2.EXT, and so on.
//   the paper       whenever the system has finished a drawing on the recorder (the recorder plot
//                   calls recorderDrawingFinished, board/board.h, at its end), and when the run
//                   ends, however it ends.
#include <cstddef>
#include <string>

#include "launcher/options.h"

namespace tavi {

struct PortBus;
struct SerialPort;

// Connects the run's devices to the pictures the options ask for. False with a message when an
// option names a device the run does not simulate (the plotter line is a serial device).
bool attachDevicePictures(const LauncherOptions& o, SerialPort& serial, PortBus& bus,
                          std::string& error);
// The run has ended: the plot being drawn ends, and the recorder's paper is written.
void finishDevicePictures(const LauncherOptions& o, SerialPort& serial, PortBus& bus);

}  // namespace tavi
