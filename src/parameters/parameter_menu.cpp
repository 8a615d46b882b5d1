#include "parameters/parameter_menu.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/menu_bar.h"
#include "core/way_out.h"
#include "parameters/comment_parts.h"
#include "parameters/sweep_output.h"
#include "platform/errors.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

// A numeric parameter: its menu item, label, header field and the largest accepted value
// (the smallest is 0).
struct NumericParameter {
  int item;
  const char* label;
  float ArrayHeader::*field;
  float maximum;
  const char* note;  // the answer's unit and meaning, for the panel
};

constexpr NumericParameter kNumericParameters[] = {
    {kFieldCenterItem, " Field center=", &ArrayHeader::fieldCenter, 13000,
     "The field at the middle of the sweep, in G, 0 to 13000; -1 calibrates: the sweep output "
     "goes to its middle and the field read there is asked"},
    {kFieldSweepItem, " Field sweep=", &ArrayHeader::fieldSweep, 10000,
     "The sweep width, in G, 0 to 10000; -1 calibrates: the fields at the two ends are asked"},
    {kScanTimeItem, " Scan time=", &ArrayHeader::scanTime, 10000,
     "The time of one sweep, 0 to 10000, in seconds (Bruker) or minutes (Varian)"},
    {kModAmpItem, " Mod amp=", &ArrayHeader::modAmp, 100,
     "The modulation amplitude, in G, 0 to 100"},
    {kRecGainItem, " Rec gain=", &ArrayHeader::recGain, 10000000,
     "The receiver gain, 0 to 1E+07 (the spin count divides by it)"},
    {kRecPhaseItem, " Rec phase=", &ArrayHeader::recPhase, 360,
     "The receiver phase, in degrees, 0 to 360"},
    {kFrequencyItem, " Frequency=", &ArrayHeader::frequency, 100,
     "The microwave frequency, in GHz, 0 to 100 (the g-values follow from it)"},
    {kPowerItem, " Power=", &ArrayHeader::power, 200,
     "The microwave power, in mW, 0 to 200"},
};

const NumericParameter* numericParameter(int item) {
  for (const NumericParameter& n : kNumericParameters)
    if (n.item == item) return &n;
  return nullptr;
}

std::string promptFor(const Workspace& ws, int item) {
  switch (item) {
    case kFieldCenterItem: return "Enter center field value: -1 to calibrate";
    case kFieldSweepItem: return std::string("Enter sweep in ") + "gauss" + ": -1 to calibrate ";
    case kScanTimeItem:
      return std::string("Enter scan time in ") +
             (ws.Acquisition.SpectrometerFamily == kBruker ? "seconds " : "minutes ");
    case kModAmpItem: return "Enter modulation amplitude ";
    case kRecGainItem: return "Enter receiver gain ";
    case kRecPhaseItem: return "Enter receiver phase ";
    case kFrequencyItem: return "Enter frequency in GHz ";
    case kPowerItem: return "Enter microwave power in milliwatts ";
    default: return "";
  }
}

// A number typed after the answer marker, as a single. The numeric input refuses what lies
// beyond the single range ("Redo from start"), so the conversion stays finite.
float readSingle(Platform& p) { return static_cast<float>(numericInput(p, "")); }

}  // namespace

void drawParameterMenu(Workspace& ws, Platform& p) {
  const ArrayHeader& h = ws.ArrayHeaders[ws.Session.CurrentArray];
  std::vector<MenuItem> items = {{kParameterExitItem, " EXIT to higher MENU"},
                                 {kCommentsItem, " Comments (on last line)"}};
  for (const NumericParameter& n : kNumericParameters)
    items.push_back({n.item, n.label, formatSingle(h.*n.field)});
  items.push_back({kCavityItem, " Cav:", h.cavity.text()});
  items.push_back({kArrayItem, " Array = ", formatInteger(ws.Session.CurrentArray)});
  drawMenu(p, "PARAMETER MENU  for Array " + formatInteger(ws.Session.CurrentArray), items);
  ignoreError(locate(p.screen, 6, 1));
  printText(p.screen, h.comment.text());
}

void parameterMenu(Workspace& ws, Platform& p, bool canChooseArray) {
  const int last = canChooseArray ? kArrayItem : kCavityItem;
  int current = kCommentsItem;
  while (current != kParameterExitItem) {
    drawParameterMenu(ws, p);
    SelectItem(ws, p, kParameterExitItem, last, current);
    RunWithWayOut(ws, p, [&] {
      if (current == kCommentsItem) {
        editComment(ws, p, sessionCommentParts(ws), ws.Session.CurrentArray);
      } else if (current >= kFieldCenterItem && current <= kPowerItem) {
        enterParameter(ws, p, ws.Session.CurrentArray, current);
      } else if (current == kCavityItem) {
        enterCavity(ws, p, ws.Session.CurrentArray);
      } else if (current == kArrayItem && canChooseArray) {
        chooseArray(ws, p);
      }
    });
    if (current < kParameterExitItem) current = kCommentsItem;
  }
}

void commentArrays(Workspace& ws, Platform& p) { parameterMenu(ws, p, true); }

void enterParameter(Workspace& ws, Platform& p, int array, int item) {
  const NumericParameter* n = numericParameter(item);
  if (!n) return;
  float& value = ws.ArrayHeaders[array].*n->field;
  const std::string prompt = promptFor(ws, item);
  const NotesScope note(p, {n->note, "A number outside the range asks again"});
  value = -1;
  while (value < 0 || value > n->maximum) {
    ClearLine(p, 1);
    printText(p.screen, prompt);
    value = readSingle(p);
    if (value == -1.0f && item == kFieldCenterItem) calibrateCenter(ws, p, array);
    if (value == -1.0f && item == kFieldSweepItem) calibrateSweep(ws, p, array);
  }
}

void enterCavity(Workspace& ws, Platform& p, int array) {
  ClearLine(p, 1);
  printText(p.screen, "Enter cavity designation ");
  const NotesScope note(p, {"Any text, up to 20 characters; Enter alone leaves it empty"});
  ws.ArrayHeaders[array].cavity = lineInput(p, "");
}

void chooseArray(Workspace& ws, Platform& p) {
  int16_t chosen = -1;
  const NotesScope note(p, {"The array the menu shows and changes, 0 to " +
                            std::to_string(ws.MaxArray) + "; another number asks again"});
  while (chosen < 0 || chosen > ws.MaxArray) {
    ClearLine(p, 1);
    printText(p.screen, "Input the array number (0 -");
    printInteger(p.screen, ws.MaxArray);
    printText(p.screen, ") ");
    // An answer beyond the 16-bit range names no array either: asked again like any other.
    if (roundToInt16(numericInput(p, ""), chosen) != kNoError) chosen = -1;
  }
  ws.Session.CurrentArray = chosen;
}

void editComment(Workspace& ws, Platform& p, CommentParts& parts, int array) {
  struct Question {
    const char* kind;
    const char* number;
    std::string* text;
  };
  const Question questions[] = {
      {"Fixed part ", "1 = ", &parts.fixed1},
      {"Variable part ", "1 = ", &parts.variable1},
      {"Fixed part ", "2 = ", &parts.fixed2},
      {"Variable part ", "2 = ", &parts.variable2},
  };
  clearTextWindow(p.screen);
  const NotesScope note(p, {"The comment is the four parts one after the other; Enter alone keeps "
                            "the part shown after the number"});
  for (const Question& q : questions) {
    ClearLine(p, 1);
    printText(p.screen, q.kind);
    printText(p.screen, q.number);
    printText(p.screen, *q.text);
    printText(p.screen, "->:");
    std::string answer = lineInput(p, "");
    if (!answer.empty()) *q.text = std::move(answer);
  }
  ws.ArrayHeaders[array].comment = parts.fixed1 + parts.variable1 + parts.fixed2 + parts.variable2;
}

void calibrateCenter(Workspace& ws, Platform& p, int array) {
  ClearLine(p, 1);
  setFieldSweepOutput(ws, p, 0.0f);
  printText(p.screen, ws.Acquisition.SpectrometerFamily == kVarianExternal
                          ? "External scan at field center "
                          : "Turn field sweep off ");
  printText(p.screen, "Enter field center ");
  ws.ArrayHeaders[array].fieldCenter = readSingle(p);
}

void calibrateSweep(Workspace& ws, Platform& p, int array) {
  const bool drivesSweep = ws.Acquisition.SpectrometerFamily == kVarianExternal;
  ClearLine(p, 1);
  if (drivesSweep) {
    setFieldSweepOutput(ws, p, -10.0f);
    printText(p.screen, "Low field limit set ");
  } else {
    printText(p.screen, "Move recorder arm to left limit ");
  }
  printText(p.screen, "- enter field value");
  const float low = readSingle(p);
  ClearLine(p, 1);
  if (drivesSweep) {
    setFieldSweepOutput(ws, p, 10.0f);
    printText(p.screen, "High field limit set ");
  } else {
    printText(p.screen, "Move recorder arm to right limit ");
  }
  printText(p.screen, "- enter field value");
  const float high = readSingle(p);
  const float sweep = high - low;
  // Single-precision overflow (ends near +-3E+38 typed): error 6, and the sweep is left alone.
  if (std::isinf(sweep)) {
    ReportError(ws, p, kOverflow);
    return;
  }
  ws.ArrayHeaders[array].fieldSweep = sweep;
}

}  // namespace tavi
