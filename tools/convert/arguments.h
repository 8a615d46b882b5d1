#pragma once
// The command line of tavi-convert:
//
//   tavi-convert IN OUT [--array K] [--axis index|field|g] [--scale] [--part P] [--scans LIST]
//   tavi-convert --help | --version
#include <string>
#include <vector>

#include "interchange/conversion.h"

namespace tavi::convert {

struct Options : interchange::Conversion {
  bool help = false;
  bool version = false;
};

// interchange::kConverted, or interchange::kBadArguments with the reason in `error`.
int parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);
// What --help prints: the usage and every option.
std::string usageText();

}  // namespace tavi::convert
