// Every scan kept: each completed scan of the slow and the fast engine is in its run's file
// before the next scan starts, with its values as the sums took them; a paused run appends to
// its file (a fast scan measured again appears again), a fresh run, a resumed run on another
// array and each array of a sequence get files of their own; a disk that fills up mid-run costs
// the kept scans only, told once.
#include "acquisition/kept_scans.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/acquire_data.h"
#include "acquisition/fast_scan_engine.h"
#include "acquisition/running_sums.h"
#include "acquisition/slow_scan_engine.h"
#include "platform/files/files.h"
#include "rigs/acquisition_rig.h"
#include "rigs/kept_scans_reader.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

struct TemporaryDirectory {
  TemporaryDirectory() {
    char name[] = "/tmp/tavi-kept-scans-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TemporaryDirectory() { stdfs::remove_all(path); }
  stdfs::path path;
};

// What standard error receives while it lives.
struct CapturedErrors {
  CapturedErrors() : old(std::cerr.rdbuf(text.rdbuf())) {}
  ~CapturedErrors() { std::cerr.rdbuf(old); }
  std::ostringstream text;
  std::streambuf* old;
};

constexpr int kPoints = 20;

// A run of array 0 on the fake card, its scans kept in a temporary directory. Point i of scan s
// (counted over the card's life) reads 0x800 + 100 + (s + 1) i in either engine.
struct KeptScansRig {
  explicit KeptScansRig(bool fast) {
    r.files.kept_scans_directory = dir.path / "scans";
    ws.ArrayHeaders[0].lastPoint = kPoints - 1;
    a.NumScans = 3;
    useEngine(fast);
  }
  void useEngine(bool fast) {
    a.ScanMode = fast ? 1 : 0;
    r.bus.code = [fast](const FakeCard& c) {
      const int64_t k = fast ? c.samples : c.conversion();
      return static_cast<uint16_t>(0x800 + 100 + (k / kPoints + 1) * (k % kPoints));
    };
  }
  void run() {
    if (a.ScanMode == 1)
      fastScanEngine(ws, r.p);
    else
      slowScanEngine(ws, r.p);
  }
  std::vector<stdfs::path> keptFiles() const { return filesIn(dir.path / "scans"); }
  std::vector<long> stored(int k) const {
    std::vector<long> out;
    for (int i = 0; i < kPoints; ++i) out.push_back(ws.sample(k, i));
    return out;
  }

  TemporaryDirectory dir;
  AcquisitionRig<FakeCard> r{99};
  Workspace& ws = r.ws;
  AcquisitionSettings& a = r.ws.Acquisition;
};

// The values scan s gives: referred to its first point in a slow scan, about the converter's
// zero in a fast one.
std::vector<long> scanValues(bool fast, int s) {
  std::vector<long> values;
  for (int i = 0; i < kPoints; ++i) values.push_back((fast ? 100 : 0) + (s + 1) * i);
  return values;
}

TEST(KeptScans, EachScanIsOnTheDiskBeforeTheNextStarts) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast scan" : "slow scan");
    KeptScansRig k(fast);
    k.a.ScanInterval = 1;  // the wait before each scan reads the keys
    // The rows on the disk at the first key read of each scan's wait, before its first point.
    std::vector<size_t> rowsBefore;
    k.r.keys.cue(
        [&] {
          if (static_cast<size_t>(k.a.ScanIndex) == rowsBefore.size()) {
            const std::vector<stdfs::path> files = k.keptFiles();
            rowsBefore.push_back(files.empty() ? 0 : readKeptScans(files[0]).rows.size());
          }
          return false;
        },
        kCtrlW);
    k.run();
    EXPECT_EQ(k.a.AcqState, kAcqRunning);
    EXPECT_EQ(rowsBefore, (std::vector<size_t>{0, 1, 2}));

    const std::vector<stdfs::path> files = k.keptFiles();
    ASSERT_EQ(files.size(), 1u);
    // The run started at 10:00 and some seconds of the rig's clock, on array 0.
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex("20260615-1000[0-5][0-9]-A00\\.scans\\.csv")))
        << files[0];
    const KeptScansRead kept = readKeptScans(files[0]);
    ASSERT_TRUE(kept.wellFormed);
    ASSERT_EQ(kept.description.size(), 18u);
    EXPECT_EQ(kept.description[0], "TAVI kept scans,1");
    EXPECT_EQ(kept.description[2], "array,0");
    EXPECT_EQ(kept.description[3], fast ? "scan mode,fast scan" : "scan mode,Varian external scan");
    EXPECT_EQ(kept.description[5], "points,20");
    EXPECT_EQ(kept.description[6], "scans,3");
    EXPECT_EQ(kept.description[7], "user,Tester");
    ASSERT_EQ(kept.columns.size(), 2u + kPoints);
    EXPECT_EQ(kept.columns[0], "scan");
    EXPECT_EQ(kept.columns[1], "start");
    EXPECT_EQ(kept.columns[2], "0");
    EXPECT_EQ(kept.columns.back(), "19");
    ASSERT_EQ(kept.rows.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(kept.rows[s].scan, s);
      EXPECT_EQ(kept.rows[s].values, scanValues(fast, s)) << s;
      EXPECT_TRUE(std::regex_match(kept.rows[s].start,
                                   std::regex("2026-06-15 10:00:[0-5][0-9]\\.[0-9]{3}")))
          << kept.rows[s].start;
      // The wait of a second between the scans.
      if (s > 0) {
        EXPECT_GT(kept.rows[s].start, kept.rows[s - 1].start);
      }
    }
    EXPECT_EQ(kept.description[1], "run start," + kept.rows[0].start);
    EXPECT_EQ(roundedMeans(kept.rows), k.stored(0));
  }
}

TEST(KeptScans, NothingIsWrittenWithoutADirectory) {
  KeptScansRig k(true);
  k.r.files.kept_scans_directory.clear();
  k.run();
  EXPECT_EQ(k.a.AcqState, kAcqRunning);
  EXPECT_FALSE(stdfs::exists(k.dir.path / "scans"));
  EXPECT_TRUE(k.a.KeptScans.path.empty());
}

TEST(KeptScans, PausedRunsAppendAndFreshRunsStartAFileOfTheirOwn) {
  // Fast scan: Ctrl-W after scan 2 of 3 (k = 1); the resumed run measures scan 1 again.
  KeptScansRig k(true);
  k.r.keys.cue([&] { return k.r.row(2) == "Scan 2  of 3  complete."; }, kCtrlW);
  k.run();
  ASSERT_EQ(k.a.AcqState, kAcqPaused);
  k.run();
  ASSERT_EQ(k.a.AcqState, kAcqRunning);
  ASSERT_EQ(k.keptFiles().size(), 1u);
  const stdfs::path fastFile = k.a.KeptScans.path;
  KeptScansRead kept = readKeptScans(fastFile);
  ASSERT_TRUE(kept.wellFormed);
  EXPECT_EQ(kept.description.size(), 18u);  // one description: the resumed run appended
  std::vector<int> scans;
  for (const KeptScanRow& row : kept.rows) scans.push_back(row.scan);
  EXPECT_EQ(scans, (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(kept.rows[2].values, scanValues(true, 2));  // the card's third scan

  // A fresh run: a file of its own.
  k.run();
  ASSERT_EQ(k.keptFiles().size(), 2u);
  EXPECT_NE(k.a.KeptScans.path, fastFile);
  EXPECT_EQ(readKeptScans(k.a.KeptScans.path).rows.size(), 3u);
  // Runs whose first scans start in the same second as that one: their names are numbered.
  const std::string name = stdfs::path(k.a.KeptScans.path).filename().string();
  for (const char* number : {"-2", "-3"}) {
    k.a.KeptScans = {};
    keepFastScan(k.ws, k.r.p, kPoints);
    EXPECT_EQ(stdfs::path(k.a.KeptScans.path).filename().string(),
              name.substr(0, 19) + number + ".scans.csv");
  }
  ASSERT_EQ(k.keptFiles().size(), 4u);

  // Slow scan paused in the wait before its second scan, resumed on another array: a series of
  // its own, named after that array.
  k.useEngine(false);
  k.a.ScanInterval = 1;
  k.r.keys.cue(inTheWaitAfter(k.r, 1, " Starting scan  2"), kCtrlW);
  k.run();
  ASSERT_EQ(k.a.AcqState, kAcqPaused);
  const stdfs::path pausedFile = k.a.KeptScans.path;
  k.ws.Session.CurrentArray = 3;
  k.ws.ArrayHeaders[3].lastPoint = kPoints - 1;
  k.run();
  ASSERT_EQ(k.a.AcqState, kAcqRunning);
  EXPECT_EQ(k.keptFiles().size(), 6u);
  EXPECT_EQ(pausedFile.filename().string().substr(16), "A00.scans.csv");
  EXPECT_EQ(readKeptScans(pausedFile).rows.size(), 1u);
  EXPECT_EQ(stdfs::path(k.a.KeptScans.path).filename().string().substr(16), "A03.scans.csv");
  kept = readKeptScans(k.a.KeptScans.path);
  ASSERT_EQ(kept.rows.size(), 2u);
  EXPECT_EQ(kept.rows[0].scan, 1);
  EXPECT_EQ(kept.description[2], "array,3");
}

TEST(KeptScans, ASequentialRunKeepsAFileForEachArray) {
  KeptScansRig k(false);
  k.a.SequentialArrays = 2;
  k.a.NumScans = 2;
  acquireData(k.ws, k.r.p);
  ASSERT_EQ(k.a.AcqState, kAcqRunning);
  const std::vector<stdfs::path> files = k.keptFiles();
  ASSERT_EQ(files.size(), 3u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(files[j].filename().string().substr(16), "A0" + std::to_string(j) + ".scans.csv");
    const KeptScansRead kept = readKeptScans(files[j]);
    ASSERT_EQ(kept.rows.size(), 2u) << j;
    // The card's scans count over the whole sequence.
    EXPECT_EQ(kept.rows[1].values, scanValues(false, 2 * j + 1)) << j;
    EXPECT_EQ(roundedMeans(kept.rows), k.stored(j)) << j;
  }
}

TEST(KeptScans, AFullDiskCostsTheKeptScansOnlyAndIsToldOnce) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast scan" : "slow scan");
    KeptScansRig k(fast);
    k.a.NumScans = 4;
    k.a.ScanInterval = 1;
    // In the wait before the second scan the disk has room for part of a row.
    k.r.keys.cue(
        [&] {
          if (k.a.ScanIndex == 1 && k.r.files.free_space_bytes < 0) k.r.files.free_space_bytes = 60;
          return false;
        },
        kCtrlW);
    CapturedErrors errors;
    k.run();
    EXPECT_EQ(k.a.AcqState, kAcqRunning);
    const std::vector<stdfs::path> files = k.keptFiles();
    ASSERT_EQ(files.size(), 1u);
    const KeptScansRead kept = readKeptScans(files[0]);
    ASSERT_TRUE(kept.wellFormed);  // nothing of the row that did not fit
    ASSERT_EQ(kept.rows.size(), 1u);
    EXPECT_EQ(kept.rows[0].values, scanValues(fast, 0));
    const std::string told = errors.text.str();
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(
        told.find("cannot keep the scans in " + files[0].string() + " (No space left on device)"),
        std::string::npos)
        << told;
    // The run measured and stored its four scans all the same: (s + 1) i, s = 0 to 3.
    for (int i = 0; i < kPoints; ++i)
      EXPECT_EQ(k.ws.sample(0, i), std::nearbyint((fast ? 100 : 0) + 2.5 * i)) << i;
  }
}

}  // namespace
}  // namespace tavi
