#pragma once
// Results in view: the arrays an operation wrote go on the display as Ins puts an array there
// (flagged displayed, the working array, drawn when the display comes back; the ten
// lowest-numbered displayed arrays are drawn).
#include <string>
#include <vector>

#include "core/workspace.h"

namespace tavi {

class WrittenArrays {
 public:
  // The samples as they are before the operation.
  explicit WrittenArrays(const Workspace& ws) : before_(ws.SpectrumData) {}

  // Every array whose samples changed since is put on the display, the current array the
  // working one when it is among them. Returns them, lowest first.
  std::vector<int> showOnDisplay(Workspace& ws) const;

 private:
  std::vector<int16_t> before_;
};

// The panel's line about them: "Put on the display (as Ins does): arrays 1, 2"; with more than
// the ten drawn, which of them are not drawn.
std::string writtenArraysNote(const Workspace& ws, const std::vector<int>& arrays);

}  // namespace tavi
