#pragma once
// Lines of the operations' dialogues: texts and numbers one after the other, numbers in the
// system's print format (integers with all their digits, singles with seven), as one line.
#include <cmath>
#include <string_view>

#include "core/error_report.h"
#include "core/menu_bar.h"
#include "core/workspace.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"

namespace tavi::operation_lines {

inline void put(Screen& s, std::string_view text) { printText(s, text); }
inline void put(Screen& s, int value) { printInteger(s, value); }
inline void put(Screen& s, float value) { printSingle(s, value); }

// The items, then the line end.
template <typename... Items>
void printLine(Platform& p, const Items&... items) {
  (put(p.screen, items), ...);
  printLineEnd(p.screen);
}

// The items, without a line end.
template <typename... Items>
void printItems(Platform& p, const Items&... items) {
  (put(p.screen, items), ...);
}

// A run-time error reported on its own lines: the report and its pause, then a line end, so
// that the operation's next line starts at column 1.
inline void reportOnItsLine(Workspace& ws, Platform& p, int error) {
  ReportError(ws, p, error);
  printLineEnd(p.screen);
}

// A single that overflowed is the overflow error: reported, and the line that would show it is
// left out. True when the value is finite.
inline bool finiteOrReported(Workspace& ws, Platform& p, float value) {
  if (std::isfinite(value)) return true;
  reportOnItsLine(ws, p, kOverflow);
  return false;
}

// An operation's first line: the text window cleared, then its title.
inline void title(Platform& p, std::string_view text) {
  clearTextWindow(p.screen);
  printLine(p, text);
}

// The source and destination questions; the destination becomes the current array.
inline void askArrays(Workspace& ws, Platform& p, int16_t& s, int16_t& d) {
  AskSourceAndDestination(ws, p, s, d);
  ws.Session.CurrentArray = d;
}

}  // namespace tavi::operation_lines
