#include "acquisition/series_run.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "acquisition/running_sums.h"
#include "core/menu_bar.h"
#include "platform/ports/ports.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

constexpr uint8_t kCtrlX = 24;
// Between two looks at the keyboard while a kinetics run waits for its next array.
constexpr int64_t kStartWaitNapNs = 10'000'000;

std::string shownNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

}  // namespace

std::optional<std::vector<float>> readSeriesList(std::string_view text, int most, float highest,
                                                 std::string_view what, std::string_view unit,
                                                 std::string& error) {
  std::vector<float> values;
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
      error = "Not a " + std::string(what) + ": " + std::string(item);
      return std::nullopt;
    }
    if (v <= 0 || v > highest) {
      error = "Not above 0 and at most " + shownNumber(highest) + " " + std::string(unit) + ": " +
              std::string(item);
      return std::nullopt;
    }
    values.push_back(static_cast<float>(v));
  }
  if (values.size() < 2 || static_cast<int>(values.size()) > most) {
    error = "A series has 2 to " + std::to_string(most) + " " + std::string(what) + "s";
    return std::nullopt;
  }
  return values;
}

std::optional<std::vector<float>> readPowerList(std::string_view text, int most, std::string& error) {
  return readSeriesList(text, most, 200, "power", "mW", error);
}

const SeriesPlan* activeSeries(const Workspace& ws) {
  const SeriesPlan& plan = ws.Board.console.series;
  const int arrays = ws.Acquisition.SequentialArrays + 1;
  switch (plan.kind) {
    case RunSeries::none:
      return nullptr;
    case RunSeries::kinetics:
      return arrays >= 2 && plan.intervalSeconds > 0 ? &plan : nullptr;
    default:
      return plan.values.size() >= 2 && static_cast<int>(plan.values.size()) == arrays ? &plan : nullptr;
  }
}

std::string powerText(float milliwatts) {
  std::string out = shownNumber(static_cast<double>(milliwatts));
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

std::string settingRequest(RunSeries kind, float value) {
  switch (kind) {
    case RunSeries::power:
      return "Set the microwave power to " + powerText(value) + " mW, then hit ENTER";
    case RunSeries::modulation:
      return "Set the modulation amplitude to " + powerText(value) + " G, then hit ENTER";
    case RunSeries::temperature:
      return "Set the temperature to " + powerText(value) + " K, then hit ENTER";
    default:
      return "";
  }
}

void askForSetting(Workspace& ws, Platform& p, RunSeries kind, int array, float value) {
  const std::string request = settingRequest(kind, value);
  ClearLine(p, 1);
  printText(p.screen, request);
  showMessage(p, request);
  SpectrometerConsole& console = ws.Board.console;
  ArrayHeader& h = ws.ArrayHeaders[array];
  switch (kind) {
    case RunSeries::power:
      p.ports.powerAsked(value);
      h.power = value;
      if (console.known) console.power = value;
      break;
    case RunSeries::modulation:
      p.ports.modulationAsked(value);
      h.modAmp = value;
      if (console.known) console.modAmp = value;
      break;
    case RunSeries::temperature: {
      p.ports.temperatureAsked(value);
      std::vector<float>& kept = ws.Acquisition.SeriesTemperatures;
      if (static_cast<int>(kept.size()) <= array) kept.resize(static_cast<size_t>(array) + 1, 0.0f);
      kept[static_cast<size_t>(array)] = value;
      if (console.known) console.temperature = value;
      break;
    }
    default:
      break;
  }
  while (ReadKey(p) != kReadKeyEnter) {
  }
  ClearLine(p, 1);
}

bool waitForArrayStart(Workspace& ws, Platform& p, int array, int64_t startNs) {
  const int64_t now = p.clock.elapsedNs();
  if (now >= startNs) return true;
  // The time of day the array starts at, from the clock's own reading now.
  const double at = std::fmod(p.clock.secondsSinceMidnight() + static_cast<double>(startNs - now) * 1e-9, 86400.0);
  const int whole = static_cast<int>(std::lround(at)) % 86400;
  char when[16];
  std::snprintf(when, sizeof when, "%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
  const std::string said = "Kinetics: array " + std::to_string(array) + " starts at " + when +
                           ". Hit CTRL-X to ABORT";
  ClearLine(p, 1);
  printText(p.screen, said);
  showMessage(p, said);
  p.keys.poll(KeyWait::kDiscard);  // a key typed before the wait is dropped
  for (;;) {
    const KeyPress key = p.keys.poll(KeyWait::kBackground);
    if (key.kind == KeyPress::kCharacter && key.code == kCtrlX) break;
    const int64_t t = p.clock.elapsedNs();
    if (t >= startNs) {
      ClearLine(p, 1);
      return true;
    }
    p.clock.sleepUntilNs(std::min(startNs, t + kStartWaitNapNs));
  }
  AcquisitionSettings& a = ws.Acquisition;
  a.AcqState = kAcqAborted;
  a.ResumeScan = 0;
  clearTextWindow(p.screen);
  printText(p.screen, "Data acquisition is aborted!");
  PauseForEnter(ws, p);
  return false;
}

const char* seriesRunName(RunSeries kind) {
  switch (kind) {
    case RunSeries::power:
      return "power saturation";
    case RunSeries::modulation:
      return "modulation";
    case RunSeries::temperature:
      return "temperature";
    case RunSeries::kinetics:
      return "kinetics";
    default:
      return "";
  }
}

std::string fitOffer(RunSeries kind) {
  return std::string("Fit the ") + seriesRunName(kind) + " series now (Y/N)? ";
}

}  // namespace tavi
