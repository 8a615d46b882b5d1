#include "acquisition/power_series.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/menu_bar.h"
#include "platform/ports/ports.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {

std::optional<std::vector<float>> readPowerList(std::string_view text, int most, std::string& error) {
  std::vector<float> powers;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == ',') {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != ',') ++end;
    const std::string_view item = text.substr(at, end - at);
    at = end;
    double v = 0;
    const auto [rest, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
    if (ec != std::errc() || rest != item.data() + item.size() || !std::isfinite(v)) {
      error = "Not a power: " + std::string(item);
      return std::nullopt;
    }
    if (v <= 0 || v > 200) {
      error = "Not above 0 and at most 200 mW: " + std::string(item);
      return std::nullopt;
    }
    powers.push_back(static_cast<float>(v));
  }
  if (powers.size() < 2 || static_cast<int>(powers.size()) > most) {
    error = "A series has 2 to " + std::to_string(most) + " powers";
    return std::nullopt;
  }
  return powers;
}

const std::vector<float>* activePowerSeries(const Workspace& ws) {
  const std::vector<float>& powers = ws.Board.console.powerSeries;
  if (powers.size() < 2 || static_cast<int>(powers.size()) != ws.Acquisition.SequentialArrays + 1)
    return nullptr;
  return &powers;
}

std::string powerText(float milliwatts) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(milliwatts));
  std::string out = text;
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

void askForPower(Workspace& ws, Platform& p, int array, float milliwatts) {
  const std::string request = "Set the microwave power to " + powerText(milliwatts) + " mW, then hit ENTER";
  ClearLine(p, 1);
  printText(p.screen, request);
  showMessage(p, request);
  p.ports.powerAsked(milliwatts);
  while (ReadKey(p) != kReadKeyEnter) {
  }
  ClearLine(p, 1);
  ws.ArrayHeaders[array].power = milliwatts;
  if (ws.Board.console.known) ws.Board.console.power = milliwatts;
}

}  // namespace tavi
