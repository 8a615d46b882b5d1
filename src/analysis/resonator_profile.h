#pragma once
// A resonator's sensitivity along the sample tube, and what a tube of a given inner diameter
// and fill height, centred in the resonator, gives of it. Profiles are text files: comment
// lines starting with "#", then one point a line, the position in mm from the resonator's
// centre and the relative sensitivity there, positions increasing; between points the
// sensitivity runs straight, beyond the last ones it is 0. Two profiles come with the program
// (TE102 and TE011, the ideal shapes of those modes) as editable files of the same form.
#include <string>
#include <vector>

namespace tavi {

struct ResonatorProfile {
  std::string name;
  std::vector<double> positions;      // mm from the centre, increasing
  std::vector<double> sensitivities;  // relative, never negative
};

// False with the reason (naming `name` and the line) when the text is not a profile.
bool parseResonatorProfile(const std::string& name, const std::string& text, ResonatorProfile& out,
                           std::string& error);

// The profiles that come with the program, by name: "TE102", "TE011".
const std::vector<std::string>& builtInProfileNames();
// The text of a built-in profile ("" for a name that is none), as its file in resonators/.
std::string builtInProfileText(const std::string& name);

// The integral of the sensitivity over a fill of `height` mm centred at the centre (mm).
double profileIntegral(const ResonatorProfile& p, double height);

// The sample's weight in the resonator: the tube's inner cross-section (mm^2) times the
// profile's integral over its fill (mm): mm^3 of sample at full sensitivity.
double geometryFactor(const ResonatorProfile& p, double innerDiameter, double fillHeight);

}  // namespace tavi
