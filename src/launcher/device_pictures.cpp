#include "launcher/device_pictures.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "platform/files/files.h"
#include "plotting/hpgl_render.h"
#include "simulator/chart_recorder.h"
#include "simulator/hpgl_plotter.h"
#include "simulator/plotter_port.h"
#include "simulator/simulated_daq.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

void drawPlotsAsPictures(HpglPlotter& plotter, const std::string& path) {
  plotter.plot_ended = [path, plots = size_t{0}](size_t index, std::string_view plot) mutable {
    if (index >= plots) {
      // The page of a single plot gets its number once a second plot shows there are several.
      if (plots == 1 && std::rename(path.c_str(), pagePicturePath(path, 0, 2).c_str()) != 0)
        std::cerr << "tavi: cannot rename plot picture " << path << '\n';
      plots = index + 1;
    }
    const std::string file = pagePicturePath(path, index, plots);
    std::string reason;
    if (writePagePicture(interpretHpgl(plot), file, &reason) != kNoError)
      std::cerr << "tavi: cannot write plot picture " << file << ": " << reason << '\n';
  };
}

void writeRecorderPaper(const ChartRecorder& recorder, const std::string& path) {
  // The paper replaces its last picture only whole, so a full disk leaves the last one.
  const auto draw = [&recorder](const std::filesystem::path& temporary) {
    return writeChartPng(recorder, temporary.string()) == 0;
  };
  std::string reason;
  if (replaceHostFile(path, draw, reason) != kNoError)
    std::cerr << "tavi: cannot write recorder picture " << path << ": " << reason << '\n';
}

}  // namespace

bool attachDevicePictures(const LauncherOptions& o, SerialPort& serial, PortBus& bus,
                          std::string& error) {
  auto* plotter = dynamic_cast<EmulatedPlotterPort*>(&serial);
  auto* hardware = dynamic_cast<SimulatedHardware*>(&bus);
  auto* daq = dynamic_cast<SimulatedDaqBus*>(&bus);
  if (!o.plot_picture.empty()) {
    if (!plotter) {
      error = "--plot-picture draws the emulated plotter's plots, not a serial device's";
      return false;
    }
    drawPlotsAsPictures(plotter->plotter, o.plot_picture);
  }
  if (!o.recorder.empty()) {
    if (!hardware && !daq) {
      error = "--recorder draws the simulated chart recorder; this run has an installed card";
      return false;
    }
    auto write = [path = o.recorder](const ChartRecorder& r) { writeRecorderPaper(r, path); };
    if (hardware) hardware->recorder_finished = write;
    if (daq) daq->recorder_finished = write;
  }
  return true;
}

void finishDevicePictures(const LauncherOptions& o, SerialPort& serial, PortBus& bus) {
  if (auto* plotter = dynamic_cast<EmulatedPlotterPort*>(&serial)) plotterEndPlot(plotter->plotter);
  auto* hardware = dynamic_cast<SimulatedHardware*>(&bus);
  if (hardware && !o.recorder.empty()) writeRecorderPaper(hardware->recorder, o.recorder);
  auto* daq = dynamic_cast<SimulatedDaqBus*>(&bus);
  if (daq && !o.recorder.empty()) writeRecorderPaper(daq->daq.recorder, o.recorder);
}

}  // namespace tavi
