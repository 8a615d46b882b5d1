#include "platform/screen/clear_line.h"

#include <string>

#include "platform/errors.h"
#include "platform/screen/screen.h"

namespace tavi {

void ClearLine(Platform& p, int line) {
  // Callers name a line of the text window, always on the screen.
  ignoreError(locate(p.screen, line, 1));
  printText(p.screen, std::string(80, ' '));
  ignoreError(locate(p.screen, line, 1));
}

}  // namespace tavi
