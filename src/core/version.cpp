#include "core/version.h"

namespace tavi {

// Both come from the build (CMake's project version, and git describe at configure time; empty
// when built from sources without their history).
const char* programVersion() { return TAVI_VERSION; }

std::string versionLine(const std::string& program) {
  const std::string described = TAVI_GIT_DESCRIPTION;
  return program + " " + TAVI_VERSION + (described.empty() ? "" : " (git " + described + ")") + "\n";
}

}  // namespace tavi
