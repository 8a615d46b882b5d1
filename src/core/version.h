#pragma once
#include <string>

namespace tavi {

// The version of this build, "major.minor.patch": the project's, as the title screen shows it.
const char* programVersion();

// The line --version prints for one of the programs: "NAME 0.1.0", with the git description
// where the build was made from a checkout ("NAME 0.1.0 (git 1a2b3c4)").
std::string versionLine(const std::string& program);

}  // namespace tavi
