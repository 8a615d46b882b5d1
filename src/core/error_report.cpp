#include "core/error_report.h"

#include <string>

#include "core/menu_bar.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

constexpr char kCtrlE = 5;

// The drive of the failing path, as the file services noted it ("B:").
std::string notReadyDriveName(const FileSystem& fs) {
  const char drive = failedDrive(fs);
  return std::string(1, drive ? drive : fs.default_drive) + ":";
}

// These errors are reported every time they happen.
bool alwaysReported(int n) {
  return n == kDeviceTimeout || n == kDiskNotReady || n == kFileNotFound || n == kDeviceUnavailable ||
         n == kDeviceIoError || n == kOutOfMemory;
}

}  // namespace

void ReportError(Workspace& ws, Platform& p, int errorNumber) {
  Screen& s = p.screen;
  ws.Session.LastError = static_cast<float>(errorNumber);
  if (alwaysReported(errorNumber)) ws.Session.PreviousError = 0;
  if (static_cast<float>(errorNumber) != ws.Session.PreviousError) {
    switch (errorNumber) {
      case kDeviceTimeout:
        printText(s, "Device not ready");
        break;
      case kDiskNotReady:
        printText(s, "Drive " + notReadyDriveName(p.files) + " not ready.");
        printLineEnd(s);
        break;
      case kFileNotFound:
        printText(s, "Either no .FLS or no .ASC files on this disk.");
        printLineEnd(s);
        break;
      case kDeviceUnavailable:
        printText(s, "Device not on line");
        break;
      case kDeviceIoError:
        printText(s, "Device error or disk full");
        break;
      case kOutOfMemory:  // only the file readers raise it: a file larger than any data file
        printText(s, "File too large to be a data file.");
        printLineEnd(s);
        break;
      default:
        printText(s, "Error ");
        printSingle(s, static_cast<float>(errorNumber));
        printLineEnd(s);
        break;
    }
    ws.Session.PreviousError = static_cast<float>(errorNumber);
    ws.Session.ReporterKey.clear();
    PauseForEnter(ws, p);
    return;
  }
  // The same error again: say so briefly, unless the operator silenced it with Ctrl-E.
  if (ws.Session.ReporterKey.size() == 1 && ws.Session.ReporterKey[0] == kCtrlE) return;
  ws.Session.ReporterKey = p.keys.poll(KeyWait::kBackground).text();
  printText(s, "Repeated error ");
  printSingle(s, static_cast<float>(errorNumber));
}

bool reportIfFailed(Workspace& ws, Platform& p, int errorNumber) {
  if (errorNumber == 0) return false;
  ReportError(ws, p, errorNumber);
  return true;
}

bool storeRounded(Workspace& ws, Platform& p, double value, int16_t& out) {
  return !reportIfFailed(ws, p, roundToInt16(value, out));
}

}  // namespace tavi
