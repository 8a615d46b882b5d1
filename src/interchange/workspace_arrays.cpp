#include "interchange/workspace_arrays.h"

#include <algorithm>
#include <cmath>

#include "interchange/workstation_files.h"

namespace tavi::interchange {
namespace {

bool isSample(double v) { return v == std::floor(v) && v >= -32768 && v <= 32767; }

}  // namespace

Spectra spectraOfArrays(const Workspace& ws, int first, int further, DataFileType type,
                        const std::string& source) {
  Spectra s;
  s.header = ws.ArrayHeaders[first];
  s.type = type;
  s.source = source;
  const int points = std::min<int>(ws.ArrayHeaders[first].lastPoint, ws.MaxPoint) + 1;
  setPoints(s, points);
  s.values.reserve(static_cast<size_t>(further + 1) * points);
  for (int k = first; k <= first + further; ++k)
    for (int i = 0; i < points; ++i) s.values.push_back(ws.sample(k, i));
  return s;
}

bool arraysOfSpectra(Spectra s, int16_t maxPoint, ArraysRead& out, std::string& error) {
  out = ArraysRead{};
  const int blocks = s.blocks();
  const int kept = std::min(s.points, maxPoint + 1);
  out.filePoints = s.points;
  if (static_cast<long long>(blocks) * kept > kSampleBudget) {
    // Only a stack has so many blocks, and no workspace has the arrays for it.
    out.type = DataFileType::kImage;
    out.further = blocks - 1;
    out.fitsSomeWorkspace = false;
    return true;
  }
  if (kept < s.points) {
    // Block by block to the front, in place: each block after the first moves towards the start.
    for (int b = 1; b < blocks; ++b)
      std::copy(s.block(b), s.block(b) + kept,
                s.values.begin() + static_cast<std::ptrdiff_t>(b) * kept);
    s.values.resize(static_cast<size_t>(blocks) * kept);
    keepFirstPoints(s.header, s.points, kept);
    setPoints(s, kept);
  }
  const bool scale = !std::all_of(s.values.begin(), s.values.end(), isSample);
  std::string text;
  std::vector<std::string> notes;
  if (!dataFileText(s.source, s, DataFileWriting{scale}, text, error, notes)) return false;

  ItemReader reader{std::move(text)};
  DataFileHead head;
  int e = readDataFileTag(reader, head);
  if (!e && head.type == DataFileType::kImage) e = readImageCount(reader, head);
  if (!e) e = readDataFileBody(reader, furtherArrays(head) + 1, maxPoint, out.body);
  if (e) {
    error = s.source + ": cannot be read back as a data file (error " + std::to_string(e) + ")";
    return false;
  }
  out.type = head.type;
  out.further = furtherArrays(head);
  if (scale) out.scaleFactor = scaleFactorText(out.body.header.comment.trimmed());
  return true;
}

}  // namespace tavi::interchange
