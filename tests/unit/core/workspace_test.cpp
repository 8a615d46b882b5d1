#include "core/workspace.h"

#include <gtest/gtest.h>

namespace tavi {
namespace {

TEST(Workspace, MaxArrayForEveryArraySize) {
  struct Case {
    int points, arrays;
  };
  const Case cases[] = {{1024, 32}, {2048, 16}, {4096, 8}, {8192, 4}, {1000, 32}, {1111, 29}, {1250, 26},
                        {1428, 22}, {1666, 19}, {2000, 16}, {2500, 13}, {3333, 9},  {5000, 6}};
  for (const Case& c : cases) {
    const int16_t maxArray = maxArrayFor(static_cast<int16_t>(c.points - 1));
    EXPECT_EQ(maxArray + 1, c.arrays) << c.points << " points";
    EXPECT_LE((maxArray + 1) * c.points, kSampleBudget) << c.points << " points";
  }
}

TEST(Workspace, ColourSequenceOnlyForExistingArrays) {
  Workspace ws;
  ws.MaxPoint = 8191;
  ws.MaxArray = maxArrayFor(ws.MaxPoint);
  initialiseWorkspace(ws, "Tester");
  ASSERT_EQ(ws.ArrayColour.size(), 4u);
  EXPECT_EQ(ws.ArrayColour, (std::vector<int16_t>{3, 4, 5, 6}));
  EXPECT_EQ(ws.SpectrumData.size(), 32768u);

  Workspace full;
  initialiseWorkspace(full, "Tester");
  const int16_t expected[32] = {3, 4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 2, 3, 4,
                                5, 6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 2,  3,  4, 5, 6};
  for (int k = 0; k < 32; ++k) EXPECT_EQ(full.ArrayColour[k], expected[k]) << "array " << k;
}

TEST(Workspace, FreshHeadersAndSettings) {
  Workspace ws;
  ws.MaxPoint = 4999;
  ws.MaxArray = maxArrayFor(ws.MaxPoint);
  ws.Session.MinScanTime = 2.5f;  // rounds to the even 2
  initialiseWorkspace(ws, std::string(50, 'n'));
  ASSERT_EQ(ws.ArrayHeaders.size(), 6u);
  for (const ArrayHeader& h : ws.ArrayHeaders) {
    EXPECT_EQ(h.lastPoint, 4999);
    EXPECT_EQ(h.user.text(), std::string(40, 'n'));
    EXPECT_EQ(h.cavity.text(), std::string(20, ' '));
    EXPECT_EQ(h.comment.text(), std::string(80, ' '));
    EXPECT_TRUE(h.date.neverAssigned());
    EXPECT_TRUE(h.time.neverAssigned());
    EXPECT_TRUE(h.fileName.neverAssigned());
    EXPECT_EQ(h.fileName.text(), std::string(8, '\0'));
  }
  for (int16_t v : ws.SpectrumData) ASSERT_EQ(v, 0);
  EXPECT_EQ(ws.Display.ViewRight, 4999);
  EXPECT_EQ(ws.Display.RightCursor, 4999);
  EXPECT_EQ(ws.Acquisition.ScanSeconds, 2);
  EXPECT_EQ(ws.Acquisition.AcqControlCode, 1);  // display on + Varian external + no markers
  EXPECT_EQ(ws.Files.ReadPath, "B:\\");
  EXPECT_EQ(ws.Plotting.Paper, "8.5 X 11");
  EXPECT_EQ(ws.Session.LastError, 32767);
  EXPECT_EQ(ws.Board.digitalOutputWord, 0xFFFF);
  EXPECT_EQ(ws.Board.card2Base, 0x06E2);
  EXPECT_EQ(ws.Board.counter0Control + ws.Board.counter1Control + ws.Board.counter2Control, 0);
}

TEST(Workspace, ScanSecondsStartsAtLeastOneAndTheEngineStateIdle) {
  for (const float minScanTime : {0.0f, 0.4f}) {
    Workspace ws;
    ws.Session.MinScanTime = minScanTime;  // a present-day machine
    ws.Acquisition.AcqState = 5;
    ws.Acquisition.ResumeScan = 3;
    ws.Acquisition.WaitOutcome = 2;
    ws.Acquisition.SequenceArray = 1;
    initialiseWorkspace(ws, "x");
    EXPECT_EQ(ws.Acquisition.ScanSeconds, 1) << minScanTime;
    EXPECT_EQ(ws.Acquisition.AcqState, 0);
    EXPECT_EQ(ws.Acquisition.ResumeScan, 0);
    EXPECT_EQ(ws.Acquisition.WaitOutcome, 0);
    EXPECT_EQ(ws.Acquisition.SequenceArray, 0);
  }
}

TEST(Workspace, FixedTextCutsAndPads) {
  FixedText<8> name;
  EXPECT_TRUE(name.neverAssigned());
  name = "SAMPLE12345";
  EXPECT_EQ(name.text(), "SAMPLE12");
  name = "AB";
  EXPECT_EQ(name.text(), "AB      ");
  EXPECT_EQ(name.trimmed(), "AB");
}

TEST(Workspace, MarkIfShown) {
  Workspace ws;
  initialiseWorkspace(ws, "x");
  MarkIfShown(ws, 3);
  EXPECT_EQ(ws.Session.RedrawPending, 0);
  ws.ArrayOnDisplay[3] = 1;
  MarkIfShown(ws, 3);
  EXPECT_EQ(ws.Session.RedrawPending, 1);
}

}  // namespace
}  // namespace tavi
