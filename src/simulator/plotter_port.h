#pragma once
// The serial line with the emulated plotter on it, and the launcher's choice of the plotter line.
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial/serial.h"
#include "simulator/hpgl_plotter.h"

namespace tavi {

// COM1 with the emulated plotter (simulator/hpgl_plotter.h) on the other end. The plotter takes
// every byte at once, so writes never time out. The capture file is created (emptied) at the
// first open and written through at every write; when it cannot be created the open fails with
// 68, a failing write to it is a device I/O error (57). Opening clears unread answers, as a
// serial open clears the receive buffer. Answers are made while the query is written: a read
// takes the next one at once, and with none waiting it is a device time-out (24) at once.
struct EmulatedPlotterPort : SerialPort {
  // An empty path keeps the stream in memory only.
  explicit EmulatedPlotterPort(std::string capture_path = "");

  ErrorNumber open(std::string_view options) override;
  ErrorNumber write(std::string_view bytes) override;
  ErrorNumber readNumber(double& value, int timeout_ms) override;
  // Closing the line ends the plot being drawn.
  void close() override;
  bool isOpen() const override { return open_; }

  // The device, powered on when the port is made: it keeps every byte written since then,
  // across opens and closes.
  HpglPlotter plotter;

 private:
  bool open_ = false;
};

// From the value of "--plotter" (empty: the option was not given):
//   absent                    the emulated plotter, stream kept in memory;
//   a path starting "/dev/"   the serial device at that path (TermiosSerialPort);
//   any other path            the emulated plotter, capturing the stream to that file.
std::unique_ptr<SerialPort> makePlotterPort(const std::string& plotter_option);

}  // namespace tavi
