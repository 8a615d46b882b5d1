#include "display/written_arrays.h"

#include <algorithm>

#include "display/display.h"

namespace tavi {

std::vector<int> WrittenArrays::showOnDisplay(Workspace& ws) const {
  std::vector<int> written;
  const size_t points = static_cast<size_t>(ws.MaxPoint) + 1;
  if (before_.size() != ws.SpectrumData.size()) return written;
  for (int k = 0; k <= ws.MaxArray; ++k) {
    const auto from = static_cast<std::ptrdiff_t>(k * points);
    if (std::equal(before_.begin() + from, before_.begin() + from + static_cast<std::ptrdiff_t>(points),
                   ws.SpectrumData.begin() + from))
      continue;
    written.push_back(k);
    ws.ArrayOnDisplay[k] = 1;
  }
  if (written.empty()) return written;
  const bool current = std::find(written.begin(), written.end(), ws.Session.CurrentArray) != written.end();
  ws.Display.WorkingArray = static_cast<int16_t>(current ? ws.Session.CurrentArray : written.front());
  ws.Session.RedrawPending = 1;
  return written;
}

std::string writtenArraysNote(const Workspace& ws, const std::vector<int>& arrays) {
  if (arrays.empty()) return {};
  std::string note = std::string("Put on the display (as Ins does): array") +
                     (arrays.size() > 1 ? "s " : " ");
  for (size_t i = 0; i < arrays.size(); ++i) note += (i ? ", " : "") + std::to_string(arrays[i]);
  // The display draws the ten lowest-numbered displayed arrays.
  std::vector<int> hidden;
  int drawn = 0;
  for (int k = 0; k <= ws.MaxArray; ++k) {
    if (ws.ArrayOnDisplay[k] == 0) continue;
    if (++drawn > kMostDrawnArrays && std::find(arrays.begin(), arrays.end(), k) != arrays.end())
      hidden.push_back(k);
  }
  if (!hidden.empty()) {
    note += "; beyond the ten drawn, not shown:";
    for (int k : hidden) note += " " + std::to_string(k);
    note += " (Del takes arrays off)";
  }
  return note;
}

}  // namespace tavi
