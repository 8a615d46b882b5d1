#pragma once

namespace tavi {

// The version of this build, "major.minor.patch".
const char* programVersion();

}  // namespace tavi
