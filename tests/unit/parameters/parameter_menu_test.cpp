#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "core/display_mode_switch.h"
#include "core/menu_bar.h"
#include "core/startup.h"
#include "parameters/comment_parts.h"
#include "parameters/parameter_menu.h"
#include "platform/input/line_input.h"
#include "rigs/recording_bus.h"
#include "rigs/test_platform.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

struct ParameterFixture {
  explicit ParameterFixture(const std::string& script, int16_t family = kVarianExternal) : t(script) {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, t.p());
    BuildHighlightBox(ws, t.p());
    initialiseWorkspace(ws, "Tester");
    ws.Acquisition.SpectrometerFamily = family;
    ignoreError(setTextWindow(t.screen, 1, 6));
  }
  TestPlatform t;
  Workspace ws;
};

float ArrayHeader::*fieldOf(int item) {
  switch (item) {
    case kFieldCenterItem: return &ArrayHeader::fieldCenter;
    case kFieldSweepItem: return &ArrayHeader::fieldSweep;
    case kScanTimeItem: return &ArrayHeader::scanTime;
    case kModAmpItem: return &ArrayHeader::modAmp;
    case kRecGainItem: return &ArrayHeader::recGain;
    case kRecPhaseItem: return &ArrayHeader::recPhase;
    case kFrequencyItem: return &ArrayHeader::frequency;
    default: return &ArrayHeader::power;
  }
}

// Every answer before the last one must bring the prompt back; the last one is the value kept.
TEST(ParameterEntry, RangeLoopsPerItem) {
  struct Case {
    int item;
    int16_t family;
    const char* script;
    float expected;
    const char* promptLine;  // line 1 after the accepted answer
  };
  const Case cases[] = {
      {kFieldCenterItem, kVarianExternal, "line 13000.5\nline -2\nline 13000", 13000,
       "Enter center field value: -1 to calibrate? 13000"},
      {kFieldSweepItem, kVarianExternal, "line 10000.01\nline -0.5\nline 10000", 10000,
       "Enter sweep in gauss: -1 to calibrate ? 10000"},
      {kScanTimeItem, kBruker, "line 10001\nline 10000", 10000, "Enter scan time in seconds ? 10000"},
      {kScanTimeItem, kVarianExternal, "line -1\nline 0", 0, "Enter scan time in minutes ? 0"},
      {kScanTimeItem, kVarianInternal, "line 4.5", 4.5f, "Enter scan time in minutes ? 4.5"},
      {kModAmpItem, kBruker, "line 100.01\nline 100", 100, "Enter modulation amplitude ? 100"},
      {kRecGainItem, kBruker, "line 10000002\nline 1E7", 1e7f, "Enter receiver gain ? 1E7"},
      {kRecPhaseItem, kBruker, "line 361\nline -360\nline 360", 360, "Enter receiver phase ? 360"},
      {kFrequencyItem, kBruker, "line 100.1\nline 9.5", 9.5f, "Enter frequency in GHz ? 9.5"},
      {kPowerItem, kBruker, "line 200.5\nline 200", 200, "Enter microwave power in milliwatts ? 200"},
      // Not numbers ("Redo from start"), too large for a single, far out of range, then empty (0).
      {kPowerItem, kBruker, "line abc\nline 1e39\nline 1e30\nline -1e30\nline 3 4\nline", 0,
       "Enter microwave power in milliwatts ? 3 4"},
  };
  for (const Case& c : cases) {
    ParameterFixture f(c.script, c.family);
    try {
      enterParameter(f.ws, f.t.p(), 2, c.item);
    } catch (const HarnessEnd& e) {
      ADD_FAILURE() << c.script << ": " << e.message;
    }
    EXPECT_TRUE(f.t.keys->finished()) << c.script;
    EXPECT_EQ(f.ws.ArrayHeaders[2].*fieldOf(c.item), c.expected) << c.script;
    EXPECT_EQ(f.t.row(1), c.promptLine) << c.script;
    EXPECT_EQ(f.ws.ArrayHeaders[0].*fieldOf(c.item), 0.0f) << "only the given array changes";
  }
}

TEST(ParameterEntry, AcceptedValueEndsTheEntry) {
  // Nothing is read after an accepted value: the script running out would throw.
  ParameterFixture f("line 200\nline 5");
  enterParameter(f.ws, f.t.p(), 0, kPowerItem);
  EXPECT_FALSE(f.t.keys->finished());
}

TEST(ParameterEntry, TypedTextOfAnyKind) {
  // Control characters are not taken into an answer; a 300-digit number is beyond the single
  // range; a line longer than the line input takes is cut; none of it leaves the range loop.
  const std::string digits(300, '9');
  const std::string letters(300, 'x');
  ParameterFixture f("line " + digits + "\nline " + letters + "\nkeys Ctrl-A Ctrl-B Ctrl-Z\nline 7");
  enterParameter(f.ws, f.t.p(), 0, kModAmpItem);
  EXPECT_EQ(f.ws.ArrayHeaders[0].modAmp, 7.0f);
  EXPECT_TRUE(f.t.keys->finished());
}

TEST(CenterCalibration, MinusOneCalibratesAndTheRangeStillHolds) {
  struct Case {
    int16_t family;
    const char* script;
    float expected;
    const char* promptLine;
  };
  const Case cases[] = {
      {kVarianExternal, "line -1\nline 3350", 3350,
       "External scan at field center Enter field center ? 3350"},
      {kBruker, "line -1\nline 3480.5", 3480.5f, "Turn field sweep off Enter field center ? 3480.5"},
      {kVarianInternal, "line -1\nline 3480", 3480, "Turn field sweep off Enter field center ? 3480"},
      // Out of range after the calibration: back to the entry prompt (which may calibrate again).
      {kVarianExternal, "line -1\nline 20000\nline -1\nline -1\nline 12", 12,
       "Enter center field value: -1 to calibrate? 12"},
  };
  for (const Case& c : cases) {
    ParameterFixture f(c.script, c.family);
    f.ws.ArrayHeaders[1].fieldSweep = 100;
    try {
      enterParameter(f.ws, f.t.p(), 1, kFieldCenterItem);
    } catch (const HarnessEnd& e) {
      ADD_FAILURE() << c.script << ": " << e.message;
    }
    EXPECT_TRUE(f.t.keys->finished()) << c.script;
    EXPECT_EQ(f.ws.ArrayHeaders[1].fieldCenter, c.expected) << c.script;
    EXPECT_EQ(f.ws.ArrayHeaders[1].fieldSweep, 100.0f) << c.script;
    EXPECT_EQ(f.t.row(1), c.promptLine) << c.script;
  }
}

TEST(SweepCalibration, HighMinusLowKeepsTheCenter) {
  struct Case {
    int16_t family;
    const char* lowPrompt;
    const char* highPrompt;
  };
  const Case cases[] = {
      {kVarianExternal, "Low field limit set - enter field value? 3300",
       "High field limit set - enter field value? 3400"},
      {kBruker, "Move recorder arm to left limit - enter field value? 3300",
       "Move recorder arm to right limit - enter field value? 3400"},
      {kVarianInternal, "Move recorder arm to left limit - enter field value? 3300",
       "Move recorder arm to right limit - enter field value? 3400"},
  };
  for (const Case& c : cases) {
    ParameterFixture f("line -1\ntype 3300\ndump\nkeys Enter\nline 3400", c.family);
    f.ws.ArrayHeaders[0].fieldCenter = 3349;
    try {
      enterParameter(f.ws, f.t.p(), 0, kFieldSweepItem);
    } catch (const HarnessEnd& e) {
      ADD_FAILURE() << c.family << ": " << e.message;
    }
    EXPECT_EQ(f.ws.ArrayHeaders[0].fieldSweep, 100.0f) << c.family;
    EXPECT_EQ(f.ws.ArrayHeaders[0].fieldCenter, 3349.0f) << c.family;
    EXPECT_NE(f.t.dumps.str().find(c.lowPrompt), std::string::npos) << f.t.dumps.str();
    EXPECT_EQ(f.t.row(1), c.highPrompt) << c.family;
  }
}

TEST(SweepCalibration, ResultOutsideTheRangeAsksAgain) {
  // High below low, a sweep above 10000, and a difference beyond the single range (overflow,
  // reported) all bring the entry prompt back.
  ParameterFixture f("line -1\nline 3400\nline 3300\n"
                     "line -1\nline 0\nline 10001\n"
                     "line -1\nline -3e38\nline 3e38\nwait Error\nline\n"
                     "line 50");
  enterParameter(f.ws, f.t.p(), 0, kFieldSweepItem);
  EXPECT_EQ(f.ws.ArrayHeaders[0].fieldSweep, 50.0f);
  EXPECT_EQ(f.ws.Session.LastError, 6.0f);
  EXPECT_TRUE(f.t.keys->finished());
}

// The fixture's keyboard, screen and clock on another port bus.
Platform onBus(TestPlatform& t, PortBus& bus) {
  return Platform{t.screen, *t.keys, t.clock, bus, *t.files, *t.serial};
}

// The codes written to the analogue output data register of card 1, with the channel selected
// before each.
struct AnalogWrite {
  int channel;
  int code;
  bool operator==(const AnalogWrite&) const = default;
};
std::vector<AnalogWrite> analogWrites(const RecordingBus& bus) {
  std::vector<AnalogWrite> out;
  int channel = -1, low = 0;
  for (const PortAccess& a : bus.writes()) {
    if (a.port == 0x12E3) channel = a.value;
    if (a.port == 0x32E2) low = a.value;
    if (a.port == 0x32E3) out.push_back({channel, low | a.value << 8});
  }
  return out;
}

TEST(FieldCalibrationOutput, VarianExternalDrivesTheSweepOutput) {
  struct Case {
    int16_t family;
    int item;
    std::vector<AnalogWrite> expected;
  };
  const Case cases[] = {
      {kVarianExternal, kFieldSweepItem, {{1, 0}, {1, 4095}}},
      {kBruker, kFieldSweepItem, {}},
      {kVarianInternal, kFieldSweepItem, {}},
      // The center calibration sets the middle of the sweep for every family.
      {kVarianExternal, kFieldCenterItem, {{1, 2048}}},
      {kBruker, kFieldCenterItem, {{1, 2048}}},
  };
  for (const Case& c : cases) {
    ParameterFixture f("line -1\nline 3300\nline 3400", c.family);
    RecordingBus bus;
    Platform p = onBus(f.t, bus);
    enterParameter(f.ws, p, 0, c.item);
    EXPECT_EQ(analogWrites(bus), c.expected) << c.family << " item " << c.item;
    for (const PortAccess& a : bus.writes())
      EXPECT_EQ(a.port & 0x0FFF, 0x02E2 | (a.port & 1)) << "card 1 only";
  }
}

TEST(FieldCalibrationOutput, SimulatedFieldMovesToTheSweepEnds) {
  // The script ends while each calibration waits for the field the operator reads: that is when
  // the simulated magnet must sit where the prompt says.
  struct Case {
    int item;
    const char* script;
    float startVolts;  // on the sweep output before
    double fraction;   // of the sweep from its low end
  };
  const Case cases[] = {
      {kFieldSweepItem, "line -1", 0, 0.0},
      {kFieldSweepItem, "line -1\nline 3300", 0, 1.0},
      {kFieldCenterItem, "line -1", -10, 0.5},
  };
  for (const Case& c : cases) {
    ParameterFixture f(c.script);
    SimulatedHardware hardware(f.t.clock);
    Platform p = onBus(f.t, hardware);
    BoardState board;
    setAnalogOutput(p, board, 1, 1, c.startVolts);
    EXPECT_THROW(enterParameter(f.ws, p, 0, c.item), HarnessEnd);
    const SpectrometerSettings& s = hardware.spectrometer.settings;
    const double expected = s.center_field_g - s.sweep_width_g / 2 + c.fraction * s.sweep_width_g;
    // The high end is code 4095, one code step short of +10 V.
    EXPECT_NEAR(hardware.field(f.t.clock.elapsedNs()), expected, s.sweep_width_g / 4096 + 1e-9) << c.script;
  }
}

TEST(CavityEntry, CutOrPaddedToTwenty) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  const Case cases[] = {
      {"TE102", "TE102               "},
      {"", std::string(20, ' ')},
      {"Rectangular TE102 cavity, 9 GHz", "Rectangular TE102 ca"},
      {std::string(300, 'c'), std::string(20, 'c')},
  };
  for (const Case& c : cases) {
    ParameterFixture f("line " + c.typed);
    enterCavity(f.ws, f.t.p(), 4);
    EXPECT_EQ(f.ws.ArrayHeaders[4].cavity.text(), c.stored) << c.typed;
  }
  ParameterFixture f("line X");
  enterCavity(f.ws, f.t.p(), 0);
  EXPECT_EQ(f.t.row(1), "Enter cavity designation ? X");
}

TEST(ArrayChoice, RefusesBeyondMaxArray) {
  struct Case {
    const char* script;
    int16_t expected;
  };
  const Case cases[] = {
      {"line 32\nline 0", 0},                       // MaxArray + 1
      {"line -1\nline 1e30\nline 40000\nline 31", 31},  // 40000 is beyond 16 bits
      {"line abc\nline 2.5", 2},                    // halves to even
      {"line 3.5", 4},
  };
  for (const Case& c : cases) {
    ParameterFixture f(c.script);
    f.ws.Session.CurrentArray = 7;
    try {
      chooseArray(f.ws, f.t.p());
    } catch (const HarnessEnd& e) {
      ADD_FAILURE() << c.script << ": " << e.message;
    }
    EXPECT_TRUE(f.t.keys->finished()) << c.script;
    EXPECT_EQ(f.ws.Session.CurrentArray, c.expected) << c.script;
  }
  ParameterFixture f("line 3");
  f.ws.MaxArray = 5;
  chooseArray(f.ws, f.t.p());
  EXPECT_EQ(f.t.row(1), "Input the array number (0 - 5 ) ? 3");
}

TEST(CommentEditor, EmptyAnswersKeepPartsAndTheCommentIsCutAt80) {
  CommentParts parts;
  {
    // Never typed: the comment is all blanks.
    ParameterFixture f("line\nline\nline\nline");
    editComment(f.ws, f.t.p(), parts, 2);
    EXPECT_EQ(f.ws.ArrayHeaders[2].comment.text(), std::string(80, ' '));
  }
  {
    ParameterFixture f("line CuSO4 \nline run 1\nline , 9.5 GHz\nline , 20 K");
    editComment(f.ws, f.t.p(), parts, 2);
    EXPECT_EQ(f.ws.ArrayHeaders[2].comment.trimmed(), "CuSO4 run 1, 9.5 GHz, 20 K");
    EXPECT_EQ(f.t.row(1), "Variable part 2 = ->:? , 20 K");
  }
  {
    // Only the variable part changes for the next array; the prompts show the present parts.
    ParameterFixture f("line\nwait Variable part 1 = run 1->:\nline run 2\n"
                       "line\nwait Variable part 2 = , 20 K->:\nline");
    editComment(f.ws, f.t.p(), parts, 3);
    EXPECT_TRUE(f.t.keys->finished());
    EXPECT_EQ(f.ws.ArrayHeaders[3].comment.trimmed(), "CuSO4 run 2, 9.5 GHz, 20 K");
  }
  {
    const std::string a(50, 'a'), b(50, 'b');
    ParameterFixture f("line " + a + "\nline " + b + "\nline x\nline y");
    editComment(f.ws, f.t.p(), parts, 0);
    EXPECT_EQ(f.ws.ArrayHeaders[0].comment.text(), a + std::string(30, 'b'));
  }
  {
    // A part as long as the line input takes: its prompt runs over several lines next time.
    ParameterFixture f("line " + std::string(300, 'z') + "\nline\nline\nline\n" + "line\nline\nline\nline q");
    editComment(f.ws, f.t.p(), parts, 1);
    editComment(f.ws, f.t.p(), parts, 1);
    EXPECT_EQ(parts.fixed1, std::string(kMaxLineInput, 'z'));
    EXPECT_EQ(f.ws.ArrayHeaders[1].comment.text(), std::string(80, 'z'));
    EXPECT_EQ(parts.variable2, "q");
  }
}

TEST(ParameterMenu, Layout) {
  ParameterFixture f("");
  f.ws.Session.CurrentArray = 3;
  ArrayHeader& h = f.ws.ArrayHeaders[3];
  h.fieldCenter = 3350;
  h.fieldSweep = 100.5f;
  h.scanTime = 4;
  h.modAmp = 0.5f;
  h.recGain = 1e7f;
  h.recPhase = 90;
  h.frequency = 9.5f;
  h.power = 20;
  h.cavity = "TE102";
  h.comment = "CuSO4 in water";
  drawParameterMenu(f.ws, f.t.p());
  EXPECT_EQ(f.t.row(1), "PARAMETER MENU  for Array  3");
  EXPECT_EQ(f.t.row(2), " EXIT to higher MENU      Comments (on last line)  Field center= 3350");
  EXPECT_EQ(f.t.row(3), " Field sweep= 100.5       Scan time= 4             Mod amp= .5");
  EXPECT_EQ(f.t.row(4), " Rec gain= 1E+07          Rec phase= 90            Frequency= 9.5");
  EXPECT_EQ(f.t.row(5), " Power= 20                Cav:TE102                Array =  3");
  EXPECT_EQ(f.t.row(6), "CuSO4 in water");
}

TEST(ParameterMenu, ItemsAndArrayChoice) {
  // From the acquisition menu item 14 is not offered: Down from 13 stays on the cavity.
  {
    ParameterFixture f("keys Down*5 Enter\nline TE\nkeys Up*4 Enter");
    parameterMenu(f.ws, f.t.p(), false);
    EXPECT_EQ(f.ws.ArrayHeaders[0].cavity.trimmed(), "TE");
    EXPECT_TRUE(f.t.keys->finished());
  }
  // From the main menu it is, and the chosen array is the one the next items edit.
  {
    ParameterFixture f("keys Down*4 Enter\nline 5\nkeys Left Left Enter\nline 250\nline 20\n"
                       "keys Up Up Left Left Enter\nline\nline A\nline\nline\nkeys Up Enter");
    sessionCommentParts(f.ws) = CommentParts{};
    parameterMenu(f.ws, f.t.p(), true);
    EXPECT_TRUE(f.t.keys->finished());
    EXPECT_EQ(f.ws.Session.CurrentArray, 5);
    EXPECT_EQ(f.ws.ArrayHeaders[5].power, 20.0f);
    EXPECT_EQ(f.ws.ArrayHeaders[5].comment.trimmed(), "A");
    EXPECT_EQ(f.t.row(1), "PARAMETER MENU  for Array  5");
    EXPECT_EQ(f.t.row(6), "A");
  }
}

}  // namespace
}  // namespace tavi
