#include "core/array_history.h"

#include <gtest/gtest.h>

namespace tavi {
namespace {

Workspace workspace() {
  Workspace ws;
  initialiseWorkspace(ws, "Tester");
  return ws;
}

// A step follows its source's history as the operation found it, even where the operation wrote
// over its own source; an array that changed without a step has no history, not a wrong one.
TEST(ArrayHistory, StepsFollowTheirSourceAndHoldOnlyForTheSamplesTheyMade) {
  Workspace ws = workspace();
  ws.sample(0, 10) = 5;
  recordLoad(ws, 0, {"Smooth of array 2"}, "B:\\A.DSC");
  EXPECT_EQ(historyOf(ws, 0), (std::vector<std::string>{"Smooth of array 2", "read B:\\A.DSC"}));
  // Written again as loaded, the file's own steps are all there is to say.
  EXPECT_EQ(historyToWrite(ws, 0), std::vector<std::string>{"Smooth of array 2"});
  recordLoad(ws, 0, {}, "B:\\A.FLS");
  EXPECT_TRUE(historyToWrite(ws, 0).empty());

  startOperation(ws);
  noteSource(ws, 0);
  ws.sample(1, 3) = 7;  // the operation writes arrays 0 and 1 from array 0
  ws.sample(0, 10) = 6;
  recordOperation(ws, {0, 1}, "Smooth", "points 0 to 999");
  const std::vector<std::string> expected{"read B:\\A.FLS", "Smooth of array 0, points 0 to 999"};
  EXPECT_EQ(historyOf(ws, 0), expected);
  EXPECT_EQ(historyOf(ws, 1), expected);
  EXPECT_EQ(historyToWrite(ws, 1), expected);  // the load is followed by a step now

  ws.sample(1, 999) = -1;  // a scan, say
  EXPECT_TRUE(historyOf(ws, 1).empty());
  ws.ArrayHeaders[0].lastPoint = 500;
  EXPECT_TRUE(historyOf(ws, 0).empty());
  EXPECT_TRUE(historyOf(ws, 2).empty());
  EXPECT_TRUE(historyOf(ws, ws.MaxArray + 1).empty());

  // Two sources named once each, in the order asked; no source: the array's own history.
  recordStep(ws, 3, {}, "read B:\\B.FLS");
  startOperation(ws);
  noteSource(ws, 3);
  noteSource(ws, 2);
  noteSource(ws, 3);
  ws.sample(4, 0) = 1;
  noteDetail(ws, "less " + detailNumber(0.5f) + " x array 2");
  recordOperation(ws, {4}, "Spectral subtraction", "points 0 to 9");
  EXPECT_EQ(historyOf(ws, 4), (std::vector<std::string>{
                                  "read B:\\B.FLS", "Spectral subtraction of arrays 3, 2, less .5 x array 2, points 0 to 9"}));
  startOperation(ws);
  ws.sample(3, 0) = 9;
  recordOperation(ws, {3}, "Input from keyboard", "");
  EXPECT_EQ(historyOf(ws, 3), (std::vector<std::string>{"read B:\\B.FLS", "Input from keyboard"}));
}

}  // namespace
}  // namespace tavi
