// The emulated plotter's end of the serial line: the port's rules, with the bytes passed on.
#include "simulator/plotter_port.h"

#include <utility>

namespace tavi {

EmulatedPlotterPort::EmulatedPlotterPort(std::string capture_path) {
  plotter.capture_path = std::move(capture_path);
}

ErrorNumber EmulatedPlotterPort::open(std::string_view options) {
  open_ = false;
  SerialOptions parsed;
  if (const ErrorNumber error = parseSerialOptions(options, parsed)) return error;
  if (parsed.port_number != 1) return kDeviceUnavailable;
  if (const ErrorNumber error = plotterOpenCapture(plotter)) return error;
  plotter.answers.clear();
  open_ = true;
  return kNoError;
}

ErrorNumber EmulatedPlotterPort::write(std::string_view bytes) {
  if (!open_) return kIllegalFunctionCall;
  return plotterReceive(plotter, bytes);
}

void EmulatedPlotterPort::close() {
  if (open_) plotterEndPlot(plotter);
  open_ = false;
}

ErrorNumber EmulatedPlotterPort::readNumber(double& value, int /*timeout_ms*/) {
  if (!open_) return kIllegalFunctionCall;
  // Answers are made while the query is written, so what is not here now never comes.
  return takeNumberField(plotter.answers, value) ? kNoError : kDeviceTimeout;
}

std::unique_ptr<SerialPort> makePlotterPort(const std::string& plotter_option) {
  if (plotter_option.rfind("/dev/", 0) == 0)
    return std::make_unique<TermiosSerialPort>(plotter_option);
  return std::make_unique<EmulatedPlotterPort>(plotter_option);
}

}  // namespace tavi
