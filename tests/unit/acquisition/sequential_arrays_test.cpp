// Sequential arrays: one " Acquire data" fills the arrays of the sequence one after the other,
// the marker arrays follow the last one, a pause stops the sequence where it is and the resumed
// run goes on there, an abort ends it, and settings that leave no room are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acquisition/acquire_data.h"
#include "acquisition/acquisition_menu.h"
#include "acquisition/running_sums.h"
#include "rigs/acquisition_rig.h"

namespace tavi {
namespace {

constexpr int kPoints = 10;

// Three arrays from array 4, two scans each; the scans read 100 + (scan + 1) i at point i, the
// scans counted over the whole sequence.
struct SequenceTest : ::testing::Test {
  SequenceTest() {
    ws.Session.CurrentArray = 4;
    ws.ArrayHeaders[4].lastPoint = kPoints - 1;
    a.SequentialArrays = 2;
    a.NumScans = 2;
    for (int k = 4; k <= 9; ++k) r.fill(k, 555);
    r.bus.code = [](const FakeCard& c) {
      const int64_t k = c.conversion();
      return static_cast<uint16_t>(100 + (k / kPoints + 1) * (k % kPoints));
    };
  }
  AcquisitionRig<FakeCard> r{99};
  Workspace& ws = r.ws;
  AcquisitionSettings& a = r.ws.Acquisition;
};

TEST_F(SequenceTest, FillsTheArraysOneAfterTheOtherWithTheMarkersAfterTheLast) {
  a.MarkerMode = 24;
  a.ScanInterval = 1;
  bool shownSecond = false;
  r.keys.cue(
      [&] {
        shownSecond = shownSecond || r.row(5) == "Sequential arrays: array 5 is 2 of 3";
        return false;
      },
      kCtrlW);
  r.bus.lines = [](const FakeCard& c, bool high) {
    return static_cast<uint8_t>((high ? 0x1F : 0) | (c.conversion() % kPoints == 3 ? 0x60 : 0));
  };
  acquireData(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqRunning);
  EXPECT_EQ(ws.Session.CurrentArray, 4);
  EXPECT_EQ(r.bus.conversions, 3 * 2 * kPoints);
  // Array 4 + j holds the average of the scans 2 j and 2 j + 1 of the sequence: differences
  // (2 j + 1) i and (2 j + 2) i.
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(ws.ArrayHeaders[4 + j].lastPoint, kPoints - 1);
    EXPECT_EQ(ws.ArrayOnDisplay[4 + j], 1);
    for (int i = 0; i < kPoints; ++i) {
      const double average = (4 * j + 3) * i / 2.0;
      ASSERT_EQ(ws.sample(4 + j, i), static_cast<int16_t>(std::nearbyint(average)))
          << j << " " << i;
    }
  }
  for (int k : {7, 8}) {
    EXPECT_EQ(ws.ArrayOnDisplay[k], 1);
    for (int i = 0; i < kPoints; ++i) ASSERT_EQ(ws.sample(k, i), i == 3 ? 2048 : 0) << k;
  }
  EXPECT_EQ(r.samples(9, 100), std::vector<int16_t>(100, 555));
  EXPECT_TRUE(shownSecond);
}

TEST_F(SequenceTest, APauseStopsTheSequenceThereAndTheResumedRunGoesOnThere) {
  a.ScanInterval = 1;
  // Ctrl-W in the wait before the second scan of the second array.
  r.keys.cue(
      [&] {
        return r.row(5) == "Sequential arrays: array 5 is 2 of 3" &&
               r.row(1) == " Starting scan  2";
      },
      kCtrlW);
  acquireData(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqPaused);
  EXPECT_EQ(ws.Session.CurrentArray, 4);
  EXPECT_EQ(a.SequenceArray, 1);
  EXPECT_EQ(a.ResumeScan, 1);
  EXPECT_EQ(r.samples(6, kPoints), std::vector<int16_t>(kPoints, 555));      // not reached
  for (int i = 0; i < kPoints; ++i) ASSERT_EQ(ws.sample(5, i), 3 * i) << i;  // scan 2 alone
  drawAcquisitionMenu(ws, r.p);
  EXPECT_EQ(r.row(6).substr(50), " 1  scans left");  // of the array in progress

  acquireData(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqRunning);
  EXPECT_EQ(ws.Session.CurrentArray, 4);
  EXPECT_EQ(a.SequenceArray, 0);
  EXPECT_EQ(r.bus.conversions, 6 * kPoints);
  for (int i = 0; i < kPoints; ++i) {
    ASSERT_EQ(ws.sample(4, i), static_cast<int16_t>(std::nearbyint(1.5 * i))) << i;
    ASSERT_EQ(ws.sample(5, i), static_cast<int16_t>(std::nearbyint(3.5 * i))) << i;
    ASSERT_EQ(ws.sample(6, i), static_cast<int16_t>(std::nearbyint(5.5 * i))) << i;
  }
}

TEST_F(SequenceTest, AnAbortEndsTheSequenceAndTheNextRunStartsAtTheFirstArray) {
  for (int16_t scanMode : {0, 1}) {
    AcquisitionRig<FakeCard> rig{99};
    rig.ws.Session.CurrentArray = 4;
    rig.ws.ArrayHeaders[4].lastPoint = kPoints - 1;
    rig.ws.Acquisition.SequentialArrays = 2;
    rig.ws.Acquisition.ScanMode = scanMode;
    rig.ws.Acquisition.ScanInterval = 1;
    rig.fill(6, 555);
    // In the first wait of the second array.
    rig.keys.cue(inTheWaitAfter(rig, 5, "Sequential arrays: array 5 is 2 of 3"), kCtrlX);
    acquireData(rig.ws, rig.p);
    EXPECT_EQ(rig.ws.Acquisition.AcqState, kAcqAborted) << scanMode;
    EXPECT_EQ(rig.ws.Session.CurrentArray, 4);
    EXPECT_EQ(rig.ws.Acquisition.SequenceArray, 0);
    EXPECT_EQ(rig.samples(6, kPoints), std::vector<int16_t>(kPoints, 555)) << scanMode;
    const int64_t before = rig.bus.conversions;
    acquireData(rig.ws, rig.p);
    EXPECT_EQ(rig.ws.Acquisition.AcqState, kAcqRunning) << scanMode;
    // Three whole arrays: a slow scan starts a conversion a point, a fast scan one a scan.
    EXPECT_EQ(rig.bus.conversions - before, scanMode ? 3 : 3 * kPoints) << scanMode;
  }
}

TEST_F(SequenceTest, SettingsWithoutRoomForTheSequenceAndMarkersAreRefused) {
  ws.Session.CurrentArray = static_cast<int16_t>(ws.MaxArray - 3);
  ws.ArrayHeaders[ws.MaxArray - 3].lastPoint = kPoints - 1;
  a.MarkerMode = 16;  // two marker arrays after the three of the sequence: one too many
  acquireData(ws, r.p);
  EXPECT_TRUE(
      r.pausedShowing("No room for the sequential and marker arrays after the destination"));
  EXPECT_EQ(r.bus.conversions, 0);
  EXPECT_EQ(ws.Session.RedrawPending, 0);
  a.MarkerMode = 8;  // one fits
  acquireData(ws, r.p);
  EXPECT_EQ(r.bus.conversions, 3 * 2 * kPoints);
  EXPECT_EQ(ws.Session.CurrentArray, ws.MaxArray - 3);
}

}  // namespace
}  // namespace tavi
