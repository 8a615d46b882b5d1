#pragma once
// A spectrometer's spin calibration for one resonator: spins per unit of corrected double
// integral (the double integral over every factor of the chain), measured once with a standard
// and kept in a small text file, so that later samples are counted against it alone.
//
// The file: comment lines starting with "#", then "key = value" lines:
//   name = ER4102-A                 the calibration, as it is chosen
//   date = 01-03-2027               when the standard was measured (mm-dd-yyyy)
//   resonator = TE102               the resonator profile the geometry was taken against
//   spins per corrected integral = 1.2345E+10
//   uncertainty = 3.1E+08           standard uncertainty of that constant
//   g form = g/2                    g/2 or g^2: the counts against it must use the same form
//   geometry = given                given or none: whether the tube's geometry was in the chain
//   power = 2                       mW, the standard's power (the saturation check)
//   standard = DPPH 1.00E+15 spins  what it was made from
#include <string>

namespace tavi {

enum class GForm { g, gSquared };  // the transition probability as g/2, or as g^2

struct Calibration {
  std::string name;
  std::string date;
  std::string resonator;
  double constant = 0;     // spins per unit of corrected double integral
  double uncertainty = 0;  // its standard uncertainty, same unit
  GForm gForm = GForm::g;
  bool geometryGiven = false;
  double powerMw = 0;
  std::string standard;
};

// False with the reason (naming `name` and the line) when the text is not a calibration.
bool parseCalibration(const std::string& name, const std::string& text, Calibration& out,
                      std::string& error);

// The file's text for a calibration.
std::string calibrationText(const Calibration& c);

// "g/2" or "g^2".
const char* gFormText(GForm form);

// The extension of calibration files: NAME.CAL.
inline constexpr const char* kCalibrationExtension = "CAL";

}  // namespace tavi
