#include "plotting/plot_menu.h"

#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "platform/input/line_input.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"
#include "plotting/hpgl_plot.h"
#include "plotting/recorder_plot.h"

namespace tavi {
namespace {

const MenuItem kPlotterMenuItems[] = {
    {3, " EXIT to MAIN MENU"},
    {4, " Plotter"},
    {5, " Spectrometer plotter"},
};

bool isHp(const PlotSettings& s) { return s.PlotterType == kHpPlotter; }
bool onBigPaper(const PlotSettings& s) { return s.Paper == kPaperB; }
bool axesDrawn(const PlotSettings& s) { return s.DrawAxes == "Y"; }

// "Y" becomes "N"; anything else becomes "Y".
void toggleFlag(std::string& flag) { flag = flag == "Y" ? "N" : "Y"; }

// A whole number typed after the answer marker, rounded (halves to even). False for a number
// beyond 16 bits, which no prompt here accepts and none stores.
bool readInteger(Platform& p, int16_t& out) {
  return roundToInt16(numericInput(p, ""), out) == kNoError;
}

// One axis length: asked until it lies between 1 and the limit; every non-zero answer is kept.
void askAxisLength(Platform& p, const char* axis, float limit, float& length) {
  float answer = 0;
  do {
    ClearLine(p, 1);
    printText(p.screen, std::string("Enter the ") + axis + " axis length (1 - ");
    printSingle(p.screen, limit);
    printText(p.screen, " inches) ");
    printZone(p.screen);
    // The numeric input refuses what lies beyond the single range, so this stays finite.
    answer = static_cast<float>(numericInput(p, ""));
    if (answer != 0) length = answer;
  } while (!(answer >= 1 && answer <= limit));
}

// One pen number: asked until it lies between 1 and the number of pens.
void askPen(Platform& p, const char* prompt, int16_t pens, int16_t& pen) {
  int16_t answer = 0;
  bool fits = false;
  do {
    ClearLine(p, 1);
    printText(p.screen, prompt);
    printInteger(p.screen, pens);
    printText(p.screen, ") ");
    printZone(p.screen);
    fits = readInteger(p, answer);
    if (fits && answer != 0) pen = answer;
  } while (!fits || answer < 1 || answer > pens);
}

// One tick count: 0 keeps the present count, 2 to 10 replace it; 1 and the rest ask again.
void askTickCount(Platform& p, const char* axis, int16_t& count) {
  int16_t answer = 0;
  bool fits = false;
  do {
    ClearLine(p, 1);
    printText(p.screen, std::string("How many axis ticks along the ") + axis + " axis (2-10) ");
    printInteger(p.screen, count);
    fits = readInteger(p, answer);
  } while (!fits || answer < 0 || answer > 10 || answer == 1);
  if (answer != 0) count = answer;
}

void askAxisTitle(Platform& p, const char* axis, std::string& title) {
  clearTextWindow(p.screen);
  printText(p.screen, std::string(axis) + " axis label is now - " + title);
  printLineEnd(p.screen);
  std::string answer = lineInput(p, std::string("Enter NEW ") + axis + " axis label ");
  if (!answer.empty()) title = std::move(answer);
}

void togglePaper(PlotSettings& s) {
  s.Paper = onBigPaper(s) ? kPaperA : kPaperB;
  if (onBigPaper(s)) return;
  if (s.AxisLengthX > 8) s.AxisLengthX = 8;
  if (s.AxisLengthY > 6) s.AxisLengthY = 6;
}

void carryOut(Workspace& ws, Platform& p, int item) {
  PlotSettings& s = ws.Plotting;
  switch (item) {
    case kPlotThisArrayItem:
      if (isHp(s))
        plotOnPenPlotter(ws, p);
      else
        plotToFile(ws, p);
      break;
    case kPlotArrayChoiceItem:
      ClearLine(p, 1);
      ws.Session.CurrentArray = AskSourceArray(ws, p);
      break;
    case kPlotterTypeItem:
      s.PlotterType = isHp(s) ? kOtherPlotter : kHpPlotter;
      break;
    case kPenCountItem:
      if (isHp(s)) s.PenCount = s.PenCount == 2 ? 6 : 2;
      break;
    case kPaperItem:
      togglePaper(s);
      break;
    case kAxisLengthsItem:
      askAxisLengths(ws, p);
      break;
    case kDrawAxesItem:
      toggleFlag(s.DrawAxes);
      break;
    case kPenNumbersItem:
      if (isHp(s)) askPenNumbers(ws, p);
      break;
    case kTickCountsItem:
      askTickCounts(ws, p);
      break;
    case kAxisTitlesItem:
      askAxisTitles(ws, p);
      break;
    case kParametersFlagItem:
      toggleFlag(s.PlotParameters);
      break;
    default:
      break;
  }
}

}  // namespace

void plotterMenu(Workspace& ws, Platform& p) {
  int selection = 4;
  for (;;) {
    drawMenu(p, "PLOTTER MENU", kPlotterMenuItems);
    SelectItem(ws, p, 3, 5, selection);
    switch (selection) {
      case 3:
        return;
      case 4:
        plotMenu(ws, p);
        break;
      case 5:
        recorderPlot(ws, p);
        break;
      default:
        break;
    }
  }
}

void drawPlotMenu(const Workspace& ws, Platform& p) {
  const PlotSettings& s = ws.Plotting;
  const bool hp = isHp(s);
  std::string pens = " Plot pen#";
  if (hp) pens += formatInteger(s.DataPen);
  if (axesDrawn(s)) {
    pens += " Axes pen#";
    if (hp) pens += formatInteger(s.AxesPen);
  }
  std::vector<MenuItem> items = {
      {kPlotMenuExitItem, " EXIT to PLOTTER MENU"},
      {kPlotThisArrayItem, " PLOT this array"},
      {kPlotArrayChoiceItem, " Array  ", formatInteger(ws.Session.CurrentArray)},
      {kPlotterTypeItem, " Plotter is ", hp ? "H-P" : "Other"},
      {kPenCountItem, " # of pens=", hp ? " " + formatInteger(s.PenCount) : ""},
      {kPaperItem, " Paper ", s.Paper},
      {kAxisLengthsItem,
       " Length(in.)X=", formatSingle(s.AxisLengthX) + " Y= " + formatSingle(s.AxisLengthY)},
      {kDrawAxesItem, s.DrawAxes == "N" ? " Don't Draw axes" : " Draw axes"},
      {kPenNumbersItem, pens},
  };
  if (axesDrawn(s)) {
    items.push_back({kTickCountsItem,
                     " Y ticks=", formatInteger(s.YTicks) + "X ticks=" + formatInteger(s.XTicks)});
    items.push_back({kAxisTitlesItem, " Enter axes titles"});
    items.push_back(
        {kParametersFlagItem, s.PlotParameters == "Y" ? " Plot " : " No ", "spec parms"});
  }
  drawMenu(p, "PLOT MENU", items);
}

void plotMenu(Workspace& ws, Platform& p) {
  int selection = kPlotThisArrayItem;
  for (;;) {
    drawPlotMenu(ws, p);
    const int last = ws.Plotting.DrawAxes == "N" ? kPenNumbersItem : kParametersFlagItem;
    SelectItem(ws, p, kPlotMenuExitItem, last, selection);
    if (selection == kPlotMenuExitItem) return;
    carryOut(ws, p, selection);
  }
}

void askAxisLengths(Workspace& ws, Platform& p) {
  PlotSettings& s = ws.Plotting;
  const bool big = onBigPaper(s);
  askAxisLength(p, "X", big ? 12.0f : 8.0f, s.AxisLengthX);
  askAxisLength(p, "Y", big ? 8.0f : 6.0f, s.AxisLengthY);
}

void askPenNumbers(Workspace& ws, Platform& p) {
  PlotSettings& s = ws.Plotting;
  askPen(p, "Choose pen for axes (1-", s.PenCount, s.AxesPen);
  askPen(p, "Choose pen for plotting data (1", s.PenCount, s.DataPen);
}

void askTickCounts(Workspace& ws, Platform& p) {
  askTickCount(p, "Y", ws.Plotting.YTicks);
  askTickCount(p, "X", ws.Plotting.XTicks);
}

void askAxisTitles(Workspace& ws, Platform& p) {
  askAxisTitle(p, "X", ws.Plotting.XAxisLabel);
  askAxisTitle(p, "Y", ws.Plotting.YAxisLabel);
}

}  // namespace tavi
