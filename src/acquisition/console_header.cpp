#include "acquisition/console_header.h"

#include <cmath>

#include "platform/text/numbers.h"

namespace tavi {
namespace {

struct ConsoleField {
  const char* label;
  float ArrayHeader::*header;
  float SpectrometerConsole::*console;
};

constexpr ConsoleField kFields[] = {
    {"FC=", &ArrayHeader::fieldCenter, &SpectrometerConsole::fieldCenter},
    {"FS=", &ArrayHeader::fieldSweep, &SpectrometerConsole::fieldSweep},
    {"FQ=", &ArrayHeader::frequency, &SpectrometerConsole::frequency},
    {"PW=", &ArrayHeader::power, &SpectrometerConsole::power},
    {"RG=", &ArrayHeader::recGain, &SpectrometerConsole::recGain},
    {"MA=", &ArrayHeader::modAmp, &SpectrometerConsole::modAmp},
};

// A value in the listings' number form, without the blank after it.
std::string number(float value) {
  std::string text = formatSingle(value);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void append(std::string& text, const std::string& item) {
  if (!text.empty()) text += ' ';
  text += item;
}

}  // namespace

std::string fillFromConsole(ArrayHeader& h, const SpectrometerConsole& c) {
  std::string filled;
  if (!c.known) return filled;
  for (const ConsoleField& f : kFields) {
    if (h.*f.header != 0) continue;
    h.*f.header = c.*f.console;
    append(filled, f.label + number(h.*f.header));
  }
  return filled;
}

std::string consoleDisagreement(const ArrayHeader& h, const SpectrometerConsole& c) {
  std::string text;
  if (!c.known || c.fieldSweep <= 0 || c.frequency <= 0) return text;
  const double tolerance = c.fieldSweep / 100.0;
  const auto note = [&](const ConsoleField& f) {
    std::string console = number(c.*f.console);
    console.erase(0, console.find_first_not_of(' '));
    append(text, f.label + number(h.*f.header) + " (console " + console + ")");
  };
  if (std::fabs(h.fieldCenter - c.fieldCenter) > tolerance) note(kFields[0]);
  if (std::fabs(h.fieldSweep - c.fieldSweep) > tolerance) note(kFields[1]);
  // A frequency off by df puts a line at field B off by B * df / f.
  if (std::fabs(h.frequency - c.frequency) * c.fieldCenter / c.frequency > tolerance) note(kFields[2]);
  return text;
}

}  // namespace tavi
