#pragma once
// The workspace: all in-memory state of the run. The spectrum arrays and their headers, the
// display side tables, the acquisition work tables, and every setting of every subsystem with
// its start-up value. Created once after the array-size screen, never resized.
//
// Sections: array headers; the settings by group (session, display mode, display and cursors,
// acquisition, files, plotting); the workspace: limits and tables, the groups, the board, the
// comment parts, the menu bar's attachments.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/families.h"
#include "core/fixed_text.h"
#include "core/main_menu_items.h"
#include "platform/clock/clock.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"
#include "platform/screen/text_rows.h"

namespace tavi {

struct Workspace;
// A start-up attachment: a step, a menu action, the Home display action or the refresh.
using Attachment = void (*)(Workspace&, Platform&);

// ---- Array headers -------------------------------------------------------------------------

struct ArrayHeader {
  int16_t lastPoint = 0;       // index of the last valid point; never above MaxPoint
  FixedText<40> user;
  FixedText<20> date;          // mm-dd-yyyy
  FixedText<20> time;          // hh:mm:ss
  float fieldCenter = 0;       // gauss
  float fieldSweep = 0;        // gauss
  float recGain = 0;
  float scanTime = 0;          // seconds (Bruker) or minutes (Varian)
  float modAmp = 0;
  float recPhase = 0;
  float frequency = 0;         // GHz
  float power = 0;             // milliwatts
  FixedText<20> cavity;
  FixedText<80> comment;
  FixedText<8> fileName;       // data file last read or written, no drive, path or extension
};

// The memory budget of all arrays together: 64 KiB of 16-bit samples.
inline constexpr int kSampleBudget = 32768;

// The array size the array-size screen starts from: 1000 points in 32 arrays.
inline constexpr int16_t kStartupMaxPoint = 999;
inline constexpr int16_t kStartupMaxArray = 31;

// Highest array index for a number of points: INT(32768 / (MaxPoint + 1) - 1) in double precision.
int16_t maxArrayFor(int16_t maxPoint);

// The four comment parts the comment editor offers for every array: two fixed texts and two
// variable ones, kept for the whole session.
struct CommentParts {
  std::string fixed1;     // all empty at start
  std::string variable1;
  std::string fixed2;
  std::string variable2;
};

// ---- Settings, by group ----------------------------------------------------------------------

// The operator, the session and the common state of the menus. The first four come from the
// start-up dialogue and are kept when the workspace is initialised; the rest start again.
struct SessionSettings {
  std::string UserName{};
  float SessionStart = 0;       // seconds since midnight at log-in
  float SpeedCount = 0;         // clock readings in two seconds
  float MinScanTime = 0;        // seconds
  int16_t CurrentArray = 0;     // the array the menus work on
  int16_t RedrawPending = 0;    // a displayed array changed since the display was drawn
  float LastError = 32767;      // last error number reported; 32767 means none
  float PreviousError = 0;      // previous reported error number (repeated-error rule)
  std::string ReporterKey{};    // last key read by the error reporter
};

// The display mode, fixed by the adapter set-up before the workspace exists (CGA values here).
struct DisplayModeSettings {
  int16_t ScreenMode = 0;
  int16_t PlaneCount = 1;
  int16_t MaxColour = 1;
  int16_t FontHeight = 8;
  int16_t TextWindowBottom = 47;
  int16_t PlotTop = 50;
  int16_t PlotBottom = 198;
  int16_t PlotHeight = 148;
  // The palette chosen by the adapter set-up, loaded whenever the display mode is set.
  bool PaletteChosen = false;
  std::array<int32_t, 16> Palette{};
  bool TextColour7 = false;      // text in attribute 7 on 0 (a 256 KB EGA in its own resolution)
};

// The display window, the cursors and their pictures. ViewRight and RightCursor start at
// MaxPoint.
struct DisplaySettings {
  float ViewLeft = 0, ViewRight = kStartupMaxPoint;  // point indices at the edges of the display
  float ViewTop = 2048, ViewBottom = -2048;  // sample values at the edges
  int16_t LeftCursor = 0, RightCursor = kStartupMaxPoint;
  int16_t TopCursor = 2048, BottomCursor = -2048;
  int16_t WorkingArray = 0;
  float StepPercent = 5;         // cursor step, percent of the view (any typed value is taken)
  int16_t LegendRow = 0;         // legend line of the next array number, from text line 8
  int16_t LeftCursorActive = 0;    // non-zero: Left and Right move the left cursor
  int16_t BottomCursorActive = 0;  // non-zero: Up and Down move the bottom cursor
  float XStep = 1, YStep = 1;    // cursor steps in points and in sample units, from StepPercent
  int16_t CursorUnits = 0;       // readout of the vertical cursors: 0 index, 1 g, 2 field
  float LeftReadout = 0, RightReadout = 0;  // values last shown, in CursorUnits
  PixelImage VerticalCursor;     // PlotHeight pixels in MaxColour, drawn by exclusive-or
  PixelImage HorizontalCursor;   // 512 pixels in MaxColour
  // The viewport's picture and the text under it between saveDisplay and restoreDisplay.
  PixelImage SavedDisplay;
  TextRows SavedDisplayText;
  // A command left while it had borrowed the screen (BorrowedScreen unwound): whoever takes the
  // operator back gives the screen back (Workspace::RestoreScreen).
  bool ScreenLeftBorrowed = false;
};

// The file the completed scans of the latest run went to (acquisition/kept_scans.h), kept while
// the run is paused so that the resumed run appends to it; a fresh run starts with none.
struct KeptScansFile {
  std::string path{};    // host path; empty until the run keeps its first scan
  int16_t array = -1;    // the run's destination array
  int points = 0;        // values a scan
  int16_t scanMode = 0;  // ScanMode of the run
  bool failed = false;   // a write failed (and was reported): the run keeps no more scans
  int64_t clockNs = 0;   // the clock's elapsedNs at clockTime, from which row times count
  CivilTime clockTime{};
};

// The spectrometer set-up and the acquisition settings and state. The family is chosen on the
// array-size screen, before the workspace exists, and kept when it is initialised.
struct AcquisitionSettings {
  int16_t SpectrometerFamily = kVarianExternal;
  int16_t ScanMode = 0;          // 0 normal scan of the family, 1 fast scan
  int16_t SequentialArrays = 0;  // further arrays of one sequential acquisition
  int16_t NumScans = 1;
  int16_t ScanSeconds = 1;       // MinScanTime rounded, halves to even, at least 1
  int16_t ScanInterval = 0;      // seconds between scans
  int16_t DisplayDuringScan = 1; // 0 off, 1 on, 2 averaged
  int16_t MarkerMode = 0;        // 0, 8 g-marker, 16 field marker, 24 both
  int16_t PointTimeCode = 2;     // fast-scan time per point, units of 50 us
  int16_t SendTrigger = 0;
  int16_t SenseTrigger = 0;
  int16_t SenseLine = 2;
  int16_t AcqControlCode = 0;    // DisplayDuringScan + SpectrometerFamily + MarkerMode
  int16_t ScanIndex = 0;         // scan in progress, from 0
  int16_t AcqState = 0;          // 0 running or idle, 4 aborted, 5 paused
  int16_t ResumeScan = 0;        // first scan of the next run: 0, or where a paused run resumes
  int16_t WaitOutcome = 0;       // last wait: 0 none, 1 abort, 2 pause (also set to end a run)
  int16_t SequenceArray = 0;     // array of a sequential run in progress, from 0 (the first)
  KeptScansFile KeptScans{};
  // Timing of the run in progress or last run (kept over a pause): fast-scan tries found late
  // (each repeated or kept), the point-clock edges those tries missed, fast scans kept with late
  // points after their last try, slow-scan points that spanned more than 1.5 periods of the
  // point clock.
  int32_t LateTries = 0;
  int32_t MissedEdges = 0;
  int32_t KeptLateScans = 0;
  int32_t LatePoints = 0;
  // The temperature (K) each array was acquired at by a temperature series, by array; 0 or
  // beyond the end: none. No header field holds it.
  std::vector<float> SeriesTemperatures{};
};

// The second axis of the last stack read from another program's file (the Y axis of a 2-D
// BES3T pair, the XY axis of an ESP pair): its name and unit as the file spells them (UTF-8), a
// value for each array from `firstArray` on, and each array's fingerprint as it was read, so
// that an array changed since is not taken for its row.
struct StackAxisRead {
  std::string source;  // the file read, PC text as typed
  std::string name, unit;
  int16_t firstArray = -1;
  std::vector<double> values;
  std::vector<uint64_t> fingerprints;
};

// The data-file paths and the file commands' settings.
struct FileSettings {
  std::string ReadPath = "B:\\";
  std::string WritePath = "B:\\";
  int16_t SaveArray = 0;         // array named in the data-file saved message
  int16_t FileKind = 0;          // 0 plain data file
  int16_t ListUsesReadPath = 0;  // the list menu lists the WRITE path (0) or the READ path
  StackAxisRead StackAxis{};
};

// The plot settings, read when a plot starts.
inline constexpr int16_t kHpPlotter = 1;     // "H-P": HP-GL on the serial line
inline constexpr int16_t kOtherPlotter = 2;  // "Other": the same HP-GL into a file
inline constexpr const char* kPaperA = "8.5 X 11";
inline constexpr const char* kPaperB = "11 X 17";

struct PlotSettings {
  int16_t PlotterType = kHpPlotter;
  int16_t PenCount = 2;                    // 2 or 6, changed only while the type is H-P
  std::string Paper = kPaperA;             // kPaperA or kPaperB
  float AxisLengthX = 8, AxisLengthY = 6;  // inches: up to 8 x 6 on A paper, 12 x 8 on B
  std::string DrawAxes = "Y";              // "Y" or "N"
  std::string PlotParameters = "Y";        // "Y" or "N": the parameter block under the axes
  int16_t DataPen = 1, AxesPen = 1;        // 1 to PenCount
  int16_t YTicks = 3, XTicks = 5;          // 2 to 10, both ends included
  std::string XAxisLabel, YAxisLabel;
};

// The last fit's results, kept for " Keep fit results": the CSV text and the HP-GL of its
// picture; empty before the first fit of the session.
struct AnalysisResults {
  std::string LastFitCsv;
  std::string LastFitPlot;
};

// The steps the menus took to make each array's samples (see core/array_history.h), and the
// arrays the operation under way asked for as its sources.
struct ArrayHistory {
  std::vector<std::string> steps;  // oldest first
  uint64_t fingerprint = 0;        // of the samples the last step left
  bool loaded = false;             // the last step is a load: the samples are the file's
};
struct ArrayHistories {
  std::vector<ArrayHistory> arrays;  // by array; missing ones have none
  std::vector<int> sources;
  std::vector<std::string> details;  // what the operator chose: "40 end points"
  std::vector<std::vector<std::string>> before;  // each array's, as the operation started
};

struct Workspace {
  // ---- Limits and tables ----
  int16_t MaxPoint = kStartupMaxPoint;  // highest point index of every array
  int16_t MaxArray = kStartupMaxArray;  // highest array index
  std::vector<int16_t> SpectrumData;    // [array][point], (MaxArray + 1) * (MaxPoint + 1)
  std::vector<ArrayHeader> ArrayHeaders;
  std::vector<int16_t> ArrayOnDisplay;  // 1 while the array is drawn
  std::vector<int16_t> ArrayColour;     // colour attribute of each array
  // Per-point work tables of the scan engines, 0..MaxPoint.
  std::vector<int16_t> ScanSamples;
  std::vector<int16_t> GMarkerSamples;
  std::vector<int16_t> FieldMarkerSamples;
  std::vector<float> RunningSums;

  int16_t& sample(int array, int point) {
    return SpectrumData[static_cast<size_t>(array) * (MaxPoint + 1) + point];
  }
  int16_t sample(int array, int point) const {
    return SpectrumData[static_cast<size_t>(array) * (MaxPoint + 1) + point];
  }

  // ---- Settings by group, each with its start-up value ----
  SessionSettings Session;
  DisplayModeSettings DisplayMode;
  DisplaySettings Display;
  AcquisitionSettings Acquisition;
  FileSettings Files;
  PlotSettings Plotting;
  AnalysisResults Analysis;
  ArrayHistories History;

  // ---- Acquisition board ----
  BoardState Board;  // port map, output words, counter controls, fast-scan buffers

  // ---- Parameters ----
  CommentParts Comments;  // the comment parts shared by the editor of every array

  // ---- Menu bar ----
  PixelImage HighlightBox;       // built once at start-up
  Attachment DisplayAction = nullptr;          // run by Home in any menu
  Attachment MainLoopRefresh = nullptr;        // run before each appearance of the main menu
  Attachment RestoreScreen = nullptr;          // gives back a screen borrowed for text
  std::array<Attachment, kMainMenuItemCount> MainMenuActions{};  // by item number
  std::vector<Attachment> StartupSteps;        // run after the workspace exists, in order
  // The series menu's flow over arrays first to last of a series just acquired (the analysis
  // attaches it; the acquisition cannot reach the fits itself).
  void (*FitAcquiredSeries)(Workspace&, Platform&, RunSeries, int first, int last) = nullptr;
};

// Creates every table for the current MaxPoint and MaxArray and sets every start-up value.
void initialiseWorkspace(Workspace& ws, const std::string& userName);

// Sets RedrawPending when the array is on the display.
void MarkIfShown(Workspace& ws, int array);

// The colour attribute of array k at start-up: 3..15, 2..15, 2..6.
int16_t startupColour(int k);

}  // namespace tavi
