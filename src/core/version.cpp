#include "core/version.h"

namespace tavi {

const char* programVersion() { return TAVI_VERSION; }

}  // namespace tavi
