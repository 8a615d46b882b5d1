#include "analysis/analysis_dialogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/menu_bar.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"

namespace tavi::analysis_dialogue {

int askInteger(Platform& p, std::string_view prompt, int low, int high) {
  return static_cast<int>(std::lround(askReal(p, prompt, low, high)));
}

double askReal(Platform& p, std::string_view prompt, double low, double high) {
  ClearLine(p, 1);
  printText(p.screen, prompt);
  return AskNumberInRange(p, static_cast<float>(low), static_cast<float>(high));
}

int16_t askSource(Workspace& ws, Platform& p) {
  ClearLine(p, 1);
  return AskSourceArray(ws, p);
}

std::span<const int16_t> samplesOf(const Workspace& ws, int a) {
  const int16_t last = ws.ArrayHeaders[a].lastPoint > 0 ? ws.ArrayHeaders[a].lastPoint : ws.MaxPoint;
  return {&ws.SpectrumData[static_cast<size_t>(a) * (ws.MaxPoint + 1)],
          static_cast<size_t>(std::min(last, ws.MaxPoint)) + 1};
}

bool fieldAxisOrTold(const Workspace& ws, Platform& p, int a) {
  const ArrayHeader& h = ws.ArrayHeaders[a];
  if (h.fieldCenter != 0 && h.fieldSweep != 0 && h.frequency != 0 && h.lastPoint > 0) return true;
  ClearLine(p, 1);
  printText(p.screen, "Field axis not set for array " + std::to_string(a) +
                          ": enter it with Comments");
  printLineEnd(p.screen);
  return false;
}

void startReport(Platform& p) {
  clearScreen(p.screen);
  ignoreError(locate(p.screen, 1, 1));
}

void reportLine(Platform& p, std::string_view text) {
  printText(p.screen, text);
  printLineEnd(p.screen);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string significant4(double value, int& decimals) {
  if (value == 0 || !std::isfinite(value)) {
    decimals = 3;
    return fixed(value, decimals);
  }
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  decimals = std::max(0, 3 - exponent);
  // Beyond four integer digits the figure is rounded to its fourth digit.
  const double unit = std::pow(10.0, std::max(0, exponent - 3));
  return fixed(std::round(value / unit) * unit, decimals);
}

}  // namespace tavi::analysis_dialogue
