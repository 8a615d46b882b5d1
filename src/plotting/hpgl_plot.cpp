#include "plotting/hpgl_plot.h"

#include <cstdint>
#include <vector>

#include "core/error_report.h"
#include "core/menu_bar.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

constexpr uint8_t kCtrlX = 24;
// A write that has moved nothing for as long as the probe may wait has a plotter that stopped
// taking data: only then does Ctrl-X count, so a plot that flows is never cut short.
constexpr int kStoppedPlotterMs = 1000;

// Looks for Ctrl-X while a write waits for a plotter that has stopped taking data.
struct CtrlXStops : WriteWait {
  explicit CtrlXStops(Platform& p) : p(p) {}
  bool giveUp(int stalled_ms) override {
    if (stalled_ms < kStoppedPlotterMs) return false;
    if (!waiting) {
      waiting = true;
      progress.state = "stopped taking data: Ctrl-X gives the plot up";
      showPlotProgress(p, progress);
    }
    const KeyPress key = p.keys.poll(KeyWait::kBackground);
    stopped = key.kind == KeyPress::kCharacter && key.code == kCtrlX;
    return stopped;
  }
  Platform& p;
  bool stopped = false;
  bool waiting = false;  // the panel says the plotter stopped
  PlotProgress progress;
};

const std::vector<KeyHelp> kPlotKeys = {
    {"Ctrl-X", "give the plot up, once the plotter has stopped taking data"},
};

// The channel number of plots, on the serial line or into a file.
constexpr int kPlotChannel = 3;

}  // namespace

bool sendHpglStream(Workspace& ws, Platform& p, const HpglStream& stream) {
  CtrlXStops ctrlX(p);
  showContext(p, "Plotting on the H-P plotter", kPlotKeys);
  ctrlX.progress = {true, 0, static_cast<long>(stream.writeCount()), "taking data", "lines sent"};
  showPlotProgress(p, ctrlX.progress);
  struct Done {
    Platform& p;
    ~Done() { showPlotProgress(p, PlotProgress{}); }
  } done{p};
  for (size_t k = 0; k < stream.writeCount(); ++k) {
    const ErrorNumber error = p.serial.writeOrGiveUp(stream.write(k), ctrlX);
    ctrlX.progress.sent = static_cast<long>(k + 1);
    if (ctrlX.waiting) {
      ctrlX.waiting = false;
      ctrlX.progress.state = "taking data";
    }
    showPlotProgress(p, ctrlX.progress);
    if (ctrlX.stopped) {
      clearTextWindow(p.screen);
      printText(p.screen, "ABORTING PLOT - CTRL-X hit while waiting for the plotter");
      printLineEnd(p.screen);
      PauseForEnter(ws, p);
      return false;
    }
    reportIfFailed(ws, p, error);
    if (k == 0) {
      double answer = 0;  // the plotter's I/O error number; the plot goes on whatever it is
      reportIfFailed(ws, p, p.serial.readNumber(answer, kAnswerTimeoutMs));
    }
  }
  return true;
}

void plotOnPenPlotter(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  const int array = ws.Session.CurrentArray;
  clearTextWindow(s);
  printText(s, "Plotting array ");
  printInteger(s, array);
  printText(s, " on Hewlett-Packard Plotter.");
  printLineEnd(s);
  // Every channel closes, the plotter's line with them (it stays open after a plot).
  ignoreError(closeAllFiles(p.files));
  p.serial.close();

  ws.Session.LastError = 0;
  if (!reportIfFailed(ws, p, p.serial.open(kPlotterProbeOptions)))
    reportIfFailed(ws, p, p.serial.write("\r\n"));
  if (ws.Session.LastError != 0) return;
  p.serial.close();
  if (reportIfFailed(ws, p, p.serial.open(kPlotterOptions))) return;
  clearTextWindow(s);
  sendHpglStream(ws, p, hpglStream(ws, array));
}

std::string plotFileName(const Workspace& ws, int array) {
  std::string name = ws.ArrayHeaders[array].fileName.trimmed();
  // A name that would make a path, a drive or a pattern is no file name of this directory.
  if (name.empty() || name.find_first_of("\\/:*?\"<>|.") != std::string::npos) {
    name = "PLOT";
    name += static_cast<char>('0' + array / 10 % 10);
    name += static_cast<char>('0' + array % 10);
  }
  return name + ".PLT";
}

void plotToFile(Workspace& ws, Platform& p) {
  const int array = ws.Session.CurrentArray;
  const std::string path = ws.Files.WritePath + plotFileName(ws, array);
  clearTextWindow(p.screen);
  if (reportIfFailed(ws, p, openForWriting(p.files, kPlotChannel, path))) return;
  int error = writeText(p.files, kPlotChannel, hpglStream(ws, array).bytes);
  const int closed = closeFile(p.files, kPlotChannel);  // the file replaces an old one only now
  if (!error) error = closed;
  if (reportIfFailed(ws, p, error)) return;
  printText(p.screen, "Plot written to " + path);
  printLineEnd(p.screen);
  PauseForEnter(ws, p);
}

}  // namespace tavi
