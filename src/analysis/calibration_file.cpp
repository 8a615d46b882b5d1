#include "analysis/calibration_file.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "platform/text/numbers.h"

namespace tavi {
namespace {

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string scientific(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6E", v);
  return text;
}

}  // namespace

const char* gFormText(GForm form) { return form == GForm::g ? "g/2" : "g^2"; }

bool parseCalibration(const std::string& name, const std::string& text, Calibration& out,
                      std::string& error) {
  out = Calibration{};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    const std::string at = name + " line " + std::to_string(number) + ": ";
    const size_t eq = t.find('=');
    if (eq == std::string::npos) {
      error = at + "not a key = value";
      return false;
    }
    const std::string key = trimmed(t.substr(0, eq)), value = trimmed(t.substr(eq + 1));
    if (!seen.insert(key).second) {
      error = at + "\"" + key + "\" given twice";
      return false;
    }
    const auto number_ = [&](double& into) {
      if (parseNumericAnswer(value, into) && std::isfinite(into)) return true;
      error = at + "\"" + key + "\" wants a number, not \"" + value + "\"";
      return false;
    };
    if (key == "name") out.name = value;
    else if (key == "date") out.date = value;
    else if (key == "resonator") out.resonator = value;
    else if (key == "standard") out.standard = value;
    else if (key == "spins per corrected integral") { if (!number_(out.constant)) return false; }
    else if (key == "uncertainty") { if (!number_(out.uncertainty)) return false; }
    else if (key == "power") { if (!number_(out.powerMw)) return false; }
    else if (key == "g form") {
      if (value != "g/2" && value != "g^2") {
        error = at + "\"g form\" is g/2 or g^2, not \"" + value + "\"";
        return false;
      }
      out.gForm = value == "g/2" ? GForm::g : GForm::gSquared;
    } else if (key == "geometry") {
      if (value != "given" && value != "none") {
        error = at + "\"geometry\" is given or none, not \"" + value + "\"";
        return false;
      }
      out.geometryGiven = value == "given";
    } else {
      error = at + "no key \"" + key + "\" in a calibration";
      return false;
    }
  }
  if (!(out.constant > 0)) {
    error = name + ": no \"spins per corrected integral\" above 0";
    return false;
  }
  if (!(out.uncertainty >= 0)) {
    error = name + ": the uncertainty is 0 or more";
    return false;
  }
  if (out.name.empty()) out.name = name;
  return true;
}

std::string calibrationText(const Calibration& c) {
  std::string t = "# Spin calibration: spins per unit of corrected double integral\n";
  t += "name = " + c.name + "\n";
  t += "date = " + c.date + "\n";
  t += "resonator = " + c.resonator + "\n";
  t += "spins per corrected integral = " + scientific(c.constant) + "\n";
  t += "uncertainty = " + scientific(c.uncertainty) + "\n";
  t += std::string("g form = ") + gFormText(c.gForm) + "\n";
  t += std::string("geometry = ") + (c.geometryGiven ? "given" : "none") + "\n";
  t += "power = " + scientific(c.powerMw) + "\n";
  t += "standard = " + c.standard + "\n";
  return t;
}

}  // namespace tavi
