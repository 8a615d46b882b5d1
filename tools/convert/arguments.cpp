#include "convert/arguments.h"

#include <charconv>

namespace tavi::convert {
namespace {

using interchange::Axis;
using interchange::kBadArguments;
using interchange::kConverted;
using interchange::parseScanSelection;

bool parseArray(const std::string& text, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return false;
  out = value;
  return true;
}

}  // namespace

std::string usageText() {
  return "usage: tavi-convert IN OUT [--array K] [--axis index|field|g] [--scale]\n"
         "                    [--part P] [--scans LIST]\n"
         "       tavi-convert --help | --version\n"
         "  IN   NAME.FLS (a data file of any type), NAME.ASC, NAME.DSC or NAME.DTA (a\n"
         "       BES3T pair, with NAME.YGF where there is one), NAME.PAR or NAME.SPC (a\n"
         "       Bruker ESP or WinEPR pair), NAME.CSV, NAME.scans.csv (the scans a run\n"
         "       kept, averaged)\n"
         "  OUT  NAME.CSV, NAME.DSC or NAME.DTA (writes both, NAME.XGF for --axis g and\n"
         "       NAME.YGF for a stack's Y values that are not evenly spaced), NAME.FLS\n"
         "  --array K  only block K of IN (0 the first: the spectrum, 1 a g marker, ...)\n"
         "  --axis A   the X axis of a BES3T output: index, field (the default where the\n"
         "             header has one) or g\n"
         "  --scale    into a data file: scale the values so the largest is 32767, and\n"
         "             note the factor in the comment; without it every value must be a\n"
         "             16-bit whole number\n"
         "  --part P   complex data into a data file: the real part (default), imag or abs\n"
         "  --scans L  from a kept-scans file: average only the scans L, such as 0-9,12-31\n"
         "  --help     show this help and exit (-h too)\n"
         "  --version  show the version and exit\n";
}

int parseArguments(const std::vector<std::string>& args, Options& options, std::string& error) {
  options = Options{};
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "--array") {
      if (!value(v) || !parseArray(v, options.array)) {
        error = "--array needs a block number, 0 or more";
        return kBadArguments;
      }
    } else if (a == "--axis") {
      if (!value(v)) v.clear();
      if (v == "index")
        options.axis = Axis::kIndex;
      else if (v == "field")
        options.axis = Axis::kField;
      else if (v == "g")
        options.axis = Axis::kG;
      else {
        error = "--axis needs index, field or g";
        return kBadArguments;
      }
    } else if (a == "--part") {
      if (!value(v)) v.clear();
      if (v == "real")
        options.part = interchange::Part::kReal;
      else if (v == "imag")
        options.part = interchange::Part::kImaginary;
      else if (v == "abs")
        options.part = interchange::Part::kMagnitude;
      else {
        error = "--part needs real, imag or abs";
        return kBadArguments;
      }
      options.partGiven = true;
    } else if (a == "--scale") {
      options.scale = true;
    } else if (a == "--scans") {
      if (!value(v) || !parseScanSelection(v, options.scans)) {
        error = "--scans needs scan indices and ranges from 0, such as 0-9,12-31";
        return kBadArguments;
      }
      options.scansGiven = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return kBadArguments;
    } else {
      names.push_back(a);
    }
  }
  if (options.help || options.version) return kConverted;
  if (names.size() != 2) {
    error = "give one input file and one output file";
    return kBadArguments;
  }
  options.in = names[0];
  options.out = names[1];
  return kConverted;
}

}  // namespace tavi::convert
