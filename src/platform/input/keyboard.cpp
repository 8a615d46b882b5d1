#include "platform/input/keyboard.h"

namespace tavi {

std::string KeyPress::text() const {
  switch (kind) {
    case kCharacter:
      return std::string(1, static_cast<char>(code));
    case kExtended:
      return std::string{'\0', static_cast<char>(code)};
    case kNone:
      break;
  }
  return {};
}

}  // namespace tavi
