#include "core/path_setup.h"

#include <string>
#include <string_view>

#include "core/error_report.h"
#include "core/menu_bar.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

// The path as stored: with its final separator, "\" for a DOS path (where "/" separates too),
// "/" for a host path.
std::string withFinalSeparator(std::string_view path) {
  std::string out(path);
  if (isHostPath(path)) {
    if (!out.ends_with('/')) out += '/';
  } else if (!out.ends_with('\\') && !out.ends_with('/')) {
    out += '\\';
  }
  return out;
}

// One of the two questions; `path` is the READ or the WRITE path.
void askPath(Workspace& ws, Platform& p, const char* purpose, std::string& path) {
  bool pathError = false;
  ClearLine(p, 1);
  printText(p.screen, "Enter drive and path for ");
  printText(p.screen, purpose);
  printText(p.screen, " data files (= ");
  printText(p.screen, path);
  printText(p.screen, ") ");
  const NotesScope note(p, {"A drive and path such as B:\\DATA\\ or a host path such as "
                            "/home/me/spectra/; Enter alone keeps the path shown"});
  std::string typed = lineInput(p, "");
  if (typed.ends_with(':') && !isHostPath(typed)) typed += '\\';
  if (typed.empty()) return;

  switch (const int error = changeDirectory(p.files, typed)) {
    case kNoError:
      break;
    case kPathNotFound:
      ClearLine(p, 1);
      printText(p.screen, "Path not found ");
      pathError = true;
      PauseForEnter(ws, p);
      break;
    case kPathFileAccessError:
      ClearLine(p, 1);
      printText(p.screen, "Path/File access error");
      pathError = true;
      PauseForEnter(ws, p);
      break;
    default:
      // The drive may become ready later: the path is kept as typed.
      ReportError(ws, p, error);
      break;
  }
  if (!pathError) path = withFinalSeparator(typed);
}

}  // namespace

void PathSetup(Workspace& ws, Platform& p) {
  askPath(ws, p, "READING", ws.Files.ReadPath);
  askPath(ws, p, "WRITING", ws.Files.WritePath);
}

}  // namespace tavi
