#pragma once
// The command line of tavi-quantify:
//
//   tavi-quantify SAMPLE (--standard FILE --spins N | --calibration FILE) [options]
//   tavi-quantify --help | --version
#include <optional>
#include <string>
#include <vector>

#include "analysis/quantitation.h"

namespace tavi::quantify_tool {

// The conditions one spectrum's options give; unset ones come from its file's header or the
// usual values.
struct SideOptions {
  std::optional<Uncertain> gain;
  bool gainInDecibels = false;
  std::optional<int> scans;
  bool scansSummed = false;
  std::optional<double> conversionTimeMs;
  std::optional<double> timeConstantMs;
  std::optional<Uncertain> power;
  std::optional<Uncertain> modulation;
  std::optional<Uncertain> q;
  std::optional<Uncertain> temperature;
  std::optional<double> spin;
  std::optional<Uncertain> innerDiameter;
  std::optional<Uncertain> fillHeight;
};

struct Options {
  bool help = false;
  bool version = false;
  std::string sample;
  std::string standard;
  std::string calibration;
  std::optional<Uncertain> spins;
  std::string makeCalibration;  // a file to keep the standard's calibration in
  std::string calibrationName;
  int first = -1;               // the range; -1: the file's first and last points
  int last = -1;
  int endPoints = 0;            // 0: a twentieth of the range's points
  SideOptions sampleSide;
  SideOptions standardSide;
  GForm gForm = GForm::g;
  std::string profile;          // TE102, TE011 or a profile file
  bool saturates = false;
  std::optional<double> halfSaturation;  // the sample's P1/2 from a power series, mW
  double inhomogeneity = 1;
  std::optional<Uncertain> volume;
  bool csv = false;
};

inline constexpr int kCounted = 0;
inline constexpr int kRefused = 1;
inline constexpr int kBadArguments = 2;

// kCounted, or kBadArguments with the reason in `error`.
int parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);
// What --help prints: the usage and every option.
std::string usageText();

// Reads the files, counts and writes the report (text or CSV) into `report`; kCounted,
// kRefused (the reason in `error`, or the report's refusal) or kBadArguments.
int runQuantitation(const Options& options, std::string& report, std::string& error);

}  // namespace tavi::quantify_tool
