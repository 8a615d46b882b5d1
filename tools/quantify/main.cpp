// tavi-quantify: the spins and concentration of a sample file against a standard file or a
// calibration, with the same chain, budget and checks as the EPR ANALYSIS MENU's
// " Quantitation", as text or CSV for batch use.
#include <iostream>
#include <string>
#include <vector>

#include "core/version.h"
#include "quantify/arguments.h"

int main(int argc, char** argv) {
  using namespace tavi::quantify_tool;
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (parseArguments(args, options, error) != kCounted) {
    std::cerr << "tavi-quantify: " << error << "; see 'tavi-quantify --help'\n";
    return kBadArguments;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? usageText() : tavi::versionLine("tavi-quantify"));
    return kCounted;
  }
  std::string report;
  const int status = runQuantitation(options, report, error);
  std::cout << report;
  if (!error.empty()) std::cerr << "tavi-quantify: " << error << '\n';
  return status;
}
