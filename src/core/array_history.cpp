#include "core/array_history.h"

#include <algorithm>

#include "platform/text/numbers.h"

namespace tavi {
namespace {

// FNV-1a over the array's points and its last point: cheap, and any change shows.
uint64_t fingerprintOf(const Workspace& ws, int array) {
  uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](uint16_t v) {
    for (int b = 0; b < 2; ++b) {
      h ^= (v >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(static_cast<uint16_t>(ws.ArrayHeaders[array].lastPoint));
  for (int i = 0; i <= ws.MaxPoint; ++i) mix(static_cast<uint16_t>(ws.sample(array, i)));
  return h;
}

bool isArray(const Workspace& ws, int array) {
  return array >= 0 && array <= ws.MaxArray && static_cast<size_t>(array) < ws.ArrayHeaders.size();
}

}  // namespace

std::vector<std::string> historyOf(const Workspace& ws, int array) {
  if (!isArray(ws, array) || static_cast<size_t>(array) >= ws.History.arrays.size()) return {};
  const ArrayHistory& h = ws.History.arrays[array];
  if (h.steps.empty() || h.fingerprint != fingerprintOf(ws, array)) return {};
  return h.steps;
}

void recordStep(Workspace& ws, int array, std::vector<std::string> before, const std::string& step) {
  if (!isArray(ws, array)) return;
  if (ws.History.arrays.size() <= static_cast<size_t>(array)) ws.History.arrays.resize(array + 1);
  before.push_back(step);
  ws.History.arrays[array] = {std::move(before), fingerprintOf(ws, array)};
}

void recordLoad(Workspace& ws, int array, std::vector<std::string> fileSteps, const std::string& name) {
  recordStep(ws, array, std::move(fileSteps), "read " + name);
  if (static_cast<size_t>(array) < ws.History.arrays.size()) ws.History.arrays[array].loaded = true;
}

std::vector<std::string> historyToWrite(const Workspace& ws, int array) {
  std::vector<std::string> steps = historyOf(ws, array);
  if (!steps.empty() && ws.History.arrays[array].loaded) steps.pop_back();
  return steps;
}

void noteSource(Workspace& ws, int array) { ws.History.sources.push_back(array); }

void noteDetail(Workspace& ws, const std::string& detail) { ws.History.details.push_back(detail); }

std::string detailNumber(float value) {
  std::string text = formatSingle(value);
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void startOperation(Workspace& ws) {
  ws.History.sources.clear();
  ws.History.details.clear();
  ws.History.before.clear();
  for (int k = 0; k <= ws.MaxArray && static_cast<size_t>(k) < ws.History.arrays.size(); ++k)
    ws.History.before.push_back(historyOf(ws, k));
}

void recordOperation(Workspace& ws, const std::vector<int>& written, const std::string& label,
                     const std::string& range) {
  std::vector<int> sources;  // each once, in the order asked
  for (int s : ws.History.sources)
    if (std::find(sources.begin(), sources.end(), s) == sources.end()) sources.push_back(s);
  std::string step = label;
  if (!sources.empty()) {
    step += sources.size() == 1 ? " of array " : " of arrays ";
    for (size_t k = 0; k < sources.size(); ++k) step += (k ? ", " : "") + std::to_string(sources[k]);
  }
  for (const std::string& detail : ws.History.details) step += ", " + detail;
  if (!range.empty()) step += ", " + range;
  // Each array written follows the history its source had as the operation started.
  const int from = sources.empty() ? -1 : sources.front();
  for (int d : written) {
    const int k = from < 0 ? d : from;
    recordStep(ws, d, static_cast<size_t>(k) < ws.History.before.size() ? ws.History.before[k]
                                                                         : std::vector<std::string>{},
               step);
  }
  ws.History.sources.clear();
  ws.History.details.clear();
  ws.History.before.clear();
}

}  // namespace tavi
