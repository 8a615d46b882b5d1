// " Keep fit results": the last fit's results written beside the data, as a CSV file and a
// picture of the data, the fit and the residual.
#include <algorithm>
#include <cctype>
#include <string>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "core/error_report.h"
#include "platform/files/files.h"
#include "platform/input/line_input.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "plotting/hpgl_render.h"

namespace tavi {

using namespace analysis_dialogue;

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void keepFitOperation(Workspace& ws, Platform& p) {
  ClearLine(p, 1);
  if (ws.Analysis.LastFitCsv.empty()) {
    printText(p.screen, "No fit to keep yet: fit lines or a hyperfine pattern first");
    printLineEnd(p.screen);
    return;
  }
  printText(p.screen, "Name for the last fit's results (.svg, .png or .pdf picture) ");
  const std::string name = lineInput(p, "");
  if (name.empty()) return;
  // The name's extension chooses the picture's format; without one it is SVG.
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string stem = hasExtension ? name.substr(0, dot) : name;
  std::string extension = hasExtension ? upper(name.substr(dot)) : ".SVG";
  PictureFormat format;
  if (!pictureFormatOf(extension, format)) {
    ClearLine(p, 2);
    printText(p.screen, "The picture is .svg, .png or .pdf: nothing is written");
    printLineEnd(p.screen);
    return;
  }
  // A bare name goes beside the data files, in the WRITE path; a path is taken as typed.
  if (slash == std::string::npos && !isHostPath(name)) stem = ws.Files.WritePath + upper(stem);
  const std::string csvPath = stem + ".CSV", picturePath = stem + extension;
  if (const ErrorNumber error = writeWholeFiles(p.files, {{csvPath, ws.Analysis.LastFitCsv}})) {
    ReportError(ws, p, error);
    return;
  }
  ResolvedPath resolved;
  ErrorNumber error = resolvePath(p.files, picturePath, resolved);
  if (error == 0) error = writePagePicture(interpretHpgl(ws.Analysis.LastFitPlot), resolved.host.string());
  if (error != 0) {
    ReportError(ws, p, error);
    return;
  }
  startReport(p);
  reportLine(p, "Fit results written to " + csvPath);
  reportLine(p, "Picture of the data, the fit and the residual written to " + picturePath);
}

}  // namespace tavi
