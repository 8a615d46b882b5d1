// " Quantitation": the spins and concentration of a sample against a standard array or a
// calibration file, every factor of the chain asked (Enter takes the header's or the usual
// value), the report with its budget, and optionally a calibration kept and a CSV written.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "analysis/quantitation.h"
#include "analysis/quantitation_report.h"
#include "core/error_report.h"
#include "core/menu_bar.h"
#include "interchange/workstation_files.h"
#include "manipulation/analysis.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/line_input.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"
#include "interchange/blocks.h"

namespace tavi {

using namespace analysis_dialogue;

namespace {

constexpr uint64_t kLargestTextFile = 1 << 20;

std::string upper(std::string t) {
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

std::string trimmed(const std::string& t) {
  const size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// A bound as the messages print it: 1E-06, 295, 1E+09.
std::string bound(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%G", v);
  return text;
}

// A line of its own below the question, for what was wrong with an answer.
void tell(Platform& p, const std::string& text) {
  ClearLine(p, 2);
  printText(p.screen, text);
  ClearLine(p, 1);
}

// A name for a file of the system: 1 to 8 letters, digits, "-" or "_", so that it names a file
// of the path and nothing else.
bool plainName(const std::string& name) {
  return !name.empty() && name.size() <= 8 && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

// A value, with its error where typed; Enter alone gives `fallback`. `word` (such as "DB") may
// end the answer, and `said` then tells it was there.
Uncertain askUncertain(Platform& p, const std::string& prompt, const std::string& note, Uncertain fallback,
                       double low, double high, const char* word = nullptr, bool* said = nullptr) {
  const NotesScope notes(p, {note, "A value or a value +- its error, from " + bound(low) + " to " + bound(high) +
                                       "; Enter alone for the one in brackets"});
  for (;;) {
    ClearLine(p, 1);
    std::string text = upper(trimmed(lineInput(p, prompt)));
    if (said) *said = false;
    if (text.empty()) return fallback;
    if (word) {
      const std::string w = word;
      if (text.size() > w.size() && text.compare(text.size() - w.size(), w.size(), w) == 0) {
        text.resize(text.size() - w.size());
        if (said) *said = true;
      }
    }
    Uncertain u;
    if (parseUncertain(text, u) && u.value >= low && u.value <= high) {
      ClearLine(p, 2);
      return u;
    }
    tell(p, "A number from " + bound(low) + " to " + bound(high) + ", or one +- its error");
  }
}

std::string sci(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4E", v);
  return text;
}

// The questions of one spectrum's conditions.
void askConditions(Platform& p, int array, MeasurementConditions& c, const MeasurementConditions& others) {
  const std::string of = " of array " + std::to_string(array);
  bool dB = false;
  c.gain = askUncertain(p, "Receiver gain" + of + ", DB after it if in dB (" + sci(c.gain.value) + ") ",
                        "The gain as the spectrometer shows it: linear, or in dB (10^(dB/20))", c.gain, -200,
                        1e12, "DB", &dB);
  c.gainUnit = dB ? GainUnit::decibel : GainUnit::linear;
  bool summed = false;
  c.scans = static_cast<int>(std::lround(
      askUncertain(p, "Scans" + of + ", S after it if the array holds their sum (1) ",
                   "This system's acquisitions store the mean of their scans", {1, 0}, 1, 1e6, "S", &summed)
          .value));
  c.scanRule = summed ? ScanRule::sum : ScanRule::mean;
  c.conversionTimeMs =
      askUncertain(p, "Conversion time" + of + " in ms if the digitiser sums over it (averaged) ",
                   "Only where the signal grows with the conversion time; Enter alone when it does not",
                   {0, 0}, 0, 1e7)
          .value;
  c.timeConstantMs = askUncertain(p, "Time constant" + of + " in ms (none) ",
                                  "Shown in the report; no factor: the filter keeps the double integral",
                                  {0, 0}, 0, 1e7)
                         .value;
  c.q = askUncertain(p, "Q" + of + " (" + interchange::shortestText(others.q.value) + ") ",
                     "The loaded quality factor; only the ratio of the two counts", others.q, 1e-6, 1e9);
  c.temperatureK = askUncertain(p, "Temperature" + of + " in K (" + interchange::shortestText(others.temperatureK.value) + ") ",
                                "The sample's temperature: the Curie law", others.temperatureK, 1e-3, 1e5);
  c.spin = askUncertain(p, "Spin S" + of + " (" + interchange::shortestText(others.spin) + ") ", "A multiple of 1/2",
                        {others.spin, 0}, 0.5, 10)
               .value;
  c.innerDiameterMm = askUncertain(p, "Tube inner diameter" + of + " in mm (" +
                                          (others.innerDiameterMm.value > 0 ? interchange::shortestText(others.innerDiameterMm.value)
                                                                            : std::string("none")) + ") ",
                                   "With the fill height, against the resonator's profile; none for neither",
                                   others.innerDiameterMm, 0, 100);
  if (c.innerDiameterMm.value > 0)
    c.fillHeightMm = askUncertain(p, "Fill height" + of + " in mm (" +
                                         (others.fillHeightMm.value > 0 ? interchange::shortestText(others.fillHeightMm.value)
                                                                        : std::string("none")) + ") ",
                                  "The sample's length in the tube, centred in the resonator",
                                  others.fillHeightMm, 0, 1000);
}

QuantitationSpectrum spectrumOfArray(const Workspace& ws, int a, int left, int right, int endPoints) {
  QuantitationSpectrum s;
  s.label = "array " + std::to_string(a);
  s.header = ws.ArrayHeaders[a];
  s.valueFactor = interchange::valueFactorOf(s.header);
  for (int16_t v : samplesOf(ws, a)) s.values.push_back(v * s.valueFactor);
  const int last = static_cast<int>(s.values.size()) - 1;
  s.first = std::min({left, right, last});
  s.last = std::min(std::max(left, right), last);
  s.endPoints = endPoints;
  s.conditions = conditionsOfHeader(s.header);
  return s;
}

bool readCalibration(Workspace& ws, Platform& p, Calibration& out) {
  std::vector<DirectoryEntry> entries;
  std::string names;
  if (listMatchingFiles(p.files, ws.Files.ReadPath + "*." + kCalibrationExtension, entries) == 0)
    for (const DirectoryEntry& e : entries) names += (names.empty() ? "" : ", ") + e.name;
  const NotesScope notes(p, {"Calibrations are NAME.CAL files of the READ path " + ws.Files.ReadPath,
                             names.empty() ? std::string("There are none there") : "There: " + names});
  ClearLine(p, 2);
  printText(p.screen, names.empty() ? "No calibrations in " + ws.Files.ReadPath
                                    : ("Calibrations: " + names).substr(0, 79));
  ClearLine(p, 1);
  const std::string name = upper(trimmed(lineInput(p, "Calibration name ")));
  ClearLine(p, 2);
  if (!plainName(name)) {
    reportLine(p, "A calibration name is 1 to 8 letters, digits, - or _: nothing is counted.");
    return false;
  }
  std::string text;
  const std::string file = ws.Files.ReadPath + name + "." + kCalibrationExtension;
  if (const ErrorNumber e = readWholeFile(p.files, file, kLargestTextFile, text)) {
    ReportError(ws, p, e);
    return false;
  }
  std::string error;
  if (!parseCalibration(interchange::utf8Text(file), text, out, error)) {
    ClearLine(p, 1);
    reportLine(p, interchange::pcText(error));
    return false;
  }
  return true;
}

bool chooseProfile(Workspace& ws, Platform& p, ResonatorProfile& out) {
  const NotesScope notes(p, {"TE102 and TE011 come with the program; NAME.PRF of the READ path takes the "
                             "place of one of that name"});
  ClearLine(p, 1);
  std::string name = upper(trimmed(lineInput(p, "Resonator profile (TE102) ")));
  if (name.empty()) name = "TE102";
  if (!plainName(name)) {
    ClearLine(p, 1);
    reportLine(p, "A profile name is 1 to 8 letters, digits, - or _: nothing is counted.");
    return false;
  }
  const std::string file = ws.Files.ReadPath + name + ".PRF";
  std::string text;
  const ErrorNumber e = readWholeFile(p.files, file, kLargestTextFile, text);
  if (e == kFileNotFound && !builtInProfileText(name).empty()) {
    text = builtInProfileText(name);
  } else if (e) {
    ReportError(ws, p, e);
    return false;
  }
  std::string error;
  if (!parseResonatorProfile(name, text, out, error)) {
    ClearLine(p, 1);
    reportLine(p, interchange::pcText(error));
    return false;
  }
  return true;
}

// The report a screen at a time.
void showReport(Workspace& ws, Platform& p, const std::vector<std::string>& lines) {
  startReport(p);
  const int rows = p.screen.window_bottom;
  for (const std::string& line : lines) {
    if (cursorLine(p.screen) >= rows - 1) {
      PauseForEnter(ws, p);
      startReport(p);
    }
    reportLine(p, interchange::pcText(line));
  }
}

}  // namespace

void quantitationOperation(Workspace& ws, Platform& p) {
  ClearLine(p, 1);
  const int sampleArray = AskArrayNumber(ws, p, "Input the sample array number (0 -");
  if (!fieldAxisOrTold(ws, p, sampleArray)) return;
  const int against = askInteger(p, "Count against 1 a standard array, 2 a calibration ", 1, 2);
  QuantitationRequest request;
  int standardArray = -1;
  if (against == 1) {
    ClearLine(p, 1);
    standardArray = AskArrayNumber(ws, p, "Input the standard array number (0 -");
    if (!fieldAxisOrTold(ws, p, standardArray)) return;
    request.standardSpins = askUncertain(p, "Number of spins in the standard ", "Its known spins, +- their error",
                                         {0, 0}, 1e-30, 1e38);
    if (!(request.standardSpins.value > 0)) {
      ClearLine(p, 1);
      reportLine(p, "No number of spins in the standard: nothing is counted.");
      return;
    }
  } else {
    Calibration c;
    if (!readCalibration(ws, p, c)) return;
    request.calibration = c;
  }
  const std::optional<int> endPoints = askBaselineEndPoints(ws, p);
  if (!endPoints) return;
  const int n = *endPoints;
  const PointRange r = cursorRange(ws);
  request.sample = spectrumOfArray(ws, sampleArray, r.left, r.right, n);
  MeasurementConditions standardConditions;
  standardConditions.q.value = 1;
  standardConditions.temperatureK.value = 295;
  if (standardArray >= 0) {
    request.standard = spectrumOfArray(ws, standardArray, r.left, r.right, n);
    standardConditions = request.standard->conditions;
    standardConditions.q.value = 1;
    askConditions(p, standardArray, request.standard->conditions, standardConditions);
    standardConditions = request.standard->conditions;
  }
  askConditions(p, sampleArray, request.sample.conditions, standardConditions);
  if (standardArray >= 0) {
    request.gForm = askInteger(p, "g dependence: 1 g/2, 2 g^2 ", 1, 2) == 1 ? GForm::g : GForm::gSquared;
  }
  if (request.sample.conditions.innerDiameterMm.value > 0) {
    ResonatorProfile profile;
    if (!chooseProfile(ws, p, profile)) return;
    request.profile = profile;
  }
  request.saturates = askInteger(p, "Does a sample saturate at its power? 0 no, 1 yes ", 0, 1) == 1;
  request.volumeUl = askUncertain(p, "Sample volume in microlitres (the tube's, or none) ",
                                  "Gives the concentration; Enter alone takes the tube's filled volume",
                                  {0, 0}, 0, 1e9);
  std::string calibrationName;
  if (standardArray >= 0) {
    const NotesScope notes(p, {"Writes NAME.CAL in the WRITE path " + ws.Files.WritePath +
                               ": later samples count against it alone"});
    ClearLine(p, 1);
    calibrationName = upper(trimmed(lineInput(p, "Keep the standard as calibration NAME (none) ")));
  }
  ClearLine(p, 1);
  const std::string csvName = upper(trimmed(lineInput(p, "Write the report as CSV file NAME (none) ")));
  for (const std::string* name : {static_cast<const std::string*>(&calibrationName), &csvName})
    if (!name->empty() && !plainName(*name)) {
      ClearLine(p, 1);
      reportLine(p, "A file name is 1 to 8 letters, digits, - or _: nothing is counted.");
      return;
    }

  const Quantitation q = quantify(request);
  std::vector<std::string> lines = quantitationReport(request, q);
  std::vector<WholeFile> files;
  if (q.refusal.empty() && !calibrationName.empty()) {
    const Calibration made = calibrationOf(request, q, calibrationName, p.clock.dateText());
    files.push_back({ws.Files.WritePath + calibrationName + "." + kCalibrationExtension, calibrationText(made)});
    lines.push_back("Calibration " + calibrationName + " kept: " + sci(made.constant) + " +- " +
                    sci(made.uncertainty) + " spins per corrected integral");
  }
  if (!csvName.empty()) {
    files.push_back({ws.Files.WritePath + csvName + ".CSV", quantitationCsv(request, q)});
    lines.push_back("Report written to " + csvName + ".CSV");
  }
  if (!files.empty())
    if (const ErrorNumber e = writeWholeFiles(p.files, files)) {
      lines.resize(lines.size() - files.size());
      showReport(ws, p, lines);
      ReportError(ws, p, e);
      return;
    }
  showReport(ws, p, lines);
}

}  // namespace tavi
