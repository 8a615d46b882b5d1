// tavi-convert: spectra between the workstation's files and today's EPR software (CSV, Bruker
// BES3T). The conversion itself is the program's interchange subsystem; this only reads the
// command line.
#include <iostream>
#include <string>
#include <vector>

#include "convert/arguments.h"
#include "core/version.h"

int main(int argc, char** argv) {
  using namespace tavi::convert;
  using namespace tavi::interchange;
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (parseArguments(args, options, error) != kConverted) {
    std::cerr << "tavi-convert: " << error << "; see 'tavi-convert --help'\n";
    return kBadArguments;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? usageText() : tavi::versionLine("tavi-convert"));
    return kConverted;
  }
  std::vector<std::string> notes;
  const int status = convertFile(options, notes, error);
  if (status != kConverted) {
    std::cerr << "tavi-convert: " << error
              << (status == kBadArguments ? "; see 'tavi-convert --help'" : "") << '\n';
    return status;
  }
  for (const std::string& note : notes) std::cerr << "tavi-convert: " << note << '\n';
  return kConverted;
}
