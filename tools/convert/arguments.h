#pragma once
// The command line of tavi-convert:
//
//   tavi-convert IN OUT [--array K] [--axis index|field|g] [--scale] [--scans LIST]
#include <string>
#include <vector>

#include "interchange/conversion.h"

namespace tavi::convert {

struct Options : interchange::Conversion {
  bool help = false;
};

// interchange::kConverted, or interchange::kBadArguments with the reason in `error`.
int parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);
std::string usageText();

}  // namespace tavi::convert
