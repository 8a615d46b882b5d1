#include "platform/clear_line.h"

#include <string>

#include "platform/screen.h"

namespace tavi {

void ClearLine(Platform& p, int line) {
  locate(p.screen, line, 1);
  printText(p.screen, std::string(80, ' '));
  locate(p.screen, line, 1);
}

}  // namespace tavi
