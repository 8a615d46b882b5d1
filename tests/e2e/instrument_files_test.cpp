// The spectrometers' own files and other programs' stacks through " Read data", as an operator
// loads them: the extension typed names the kind (the eight characters count the name alone),
// the first file of a pair names the other, a stack goes into consecutive arrays; a damaged pair is
// refused with the file and the reason and changes nothing; a file longer than the workspace's
// arrays keeps its first points with the field axis of those points, and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

// The value lines of a data file the program wrote, each as a number.
std::vector<int> savedValues(const stdfs::path& file, size_t headerLines = 5) {
  const std::vector<std::string> lines = crlfLines(readHostFile(file));
  std::vector<int> values;
  for (size_t i = headerLines; i < lines.size(); ++i) values.push_back(std::stoi(lines[i]));
  return values;
}

// From the FILE MENU with the highlight on " Read data": TYPED loaded into array k, the screen
// before the Enter that loads (dump), and after loading (dump); back in the FILE MENU.
std::string loadTyped(const std::string& typed, int k) {
  return "keys Enter\n"
         "wait Either no .FLS or no .ASC\n"
         "keys Enter\n"
         "wait to load or RETURN to exit.\n"
         "line " + typed + "\n"
         "wait Input the destination array\n"
         "line " + std::to_string(k) + "\n"
         "wait Hit RETURN to load files\n"
         "dump\n"
         "keys Enter\n"
         "wait Hit ENTER to continue.\n"
         "dump\n"
         "keys Enter\n"
         "wait FILE MENU\n";
}

// From the FILE MENU with the highlight on " Read data": array k saved as the data file NAME,
// then back to the main menu and out.
std::string saveAndLeave(const std::string& name, int k) {
  return "keys Left Enter\n"
         "wait FILE TYPE MENU\n"
         "keys Enter\n"
         "wait to save or RETURN to exit.\n"
         "line " + name + "\n"
         "wait Input the source array\n"
         "line " + std::to_string(k) + "\n"
         "wait Hit ENTER to continue.\n"
         "keys Enter\n"
         "wait FILE TYPE MENU\n"
         "keys Up Up Enter\n"
         "wait FILE MENU\n"
         "keys Left Left Left Enter\n"
         "wait MAIN MENU\n"
         "keys Down Down Down Left Enter\n" +
         confirmExitAndEnd();
}

void copyFixtures(const stdfs::path& to, const std::string& folder,
                  const std::vector<std::string>& names) {
  for (const std::string& name : names)
    stdfs::copy_file(fixturePath(folder + name), to / name);
}

TEST(InstrumentFilesE2e, EspAndWinEprPairsAndStacksLoad) {
  struct Case {
    const char* typed;
    int destination;
    std::vector<std::string> loaded;   // lines shown after loading
    std::vector<std::vector<int>> arrays;  // the arrays from the destination on, saved
  };
  const Case cases[] = {
      // WinEPR: floats, scaled into 16 bits (100 the largest: 100 / 32767 a sample).
      {"win1d.PAR", 0,
       {"Loading file B:\\win1d   .PAR into array  0",
        "Values scaled into 16 bits: each sample times 3.051851E-03 gives the value",
        "Comments CuSO4, wet (values x 3.051851E-03)",
        "FC= 3400 FS= 100 RG= 20000 ST= .2 MA= 1.25 PH= 90", "FQ= 9.5 PW= 2 Size= 4  points.",
        "Name xuser", "Time = 23:59:59              Date = 12-31-1999"},
       {{164, -410, 983, 32767}}},
      // ESP: a stack of three into arrays 2 to 4.
      {"ESP2D.par", 2,
       {"File ESP2D    read into array  2", "File ESP2D    read into array  4",
        "FC= 3400 FS= 50 RG= 20000 ST= .1 MA= 1.25 PH= 90"},
       {{1, 2}, {3, 4}, {5, 6}}},
      {"WIN2D.Par", 30, {"File WIN2D    read into array  31"}, {{1, 2, 3}, {-1, -2, -3}}},
      // A BES3T stack whose Y values are in POWER.YGF beside the pair.
      {"POWER.DSC", 4,
       {"File POWER    read into array  6", "Comments Saturation; sample TEMPO in toluene"},
       {{1, 2}, {3, 4}, {5, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDirectory drive;
    stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");  // one pause: no .ASC
    copyFixtures(drive.path, "esp/", {"WIN1D.par", "WIN1D.spc", "ESP2D.par", "ESP2D.spc",
                                      "WIN2D.par", "WIN2D.spc"});
    copyFixtures(drive.path, "bes3t/", {"POWER.DSC", "POWER.DTA", "POWER.YGF"});
    std::string script = startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
                         loadTyped(c.typed, c.destination);
    // Each array of the file saved as a data file of its own, from the FILE MENU.
    for (size_t b = 0; b < c.arrays.size(); ++b) {
      script += "keys Left Enter\n"
                "wait FILE TYPE MENU\n"
                "keys Enter\n"
                "wait to save or RETURN to exit.\n"
                "line SAVED" + std::to_string(b) + "\n"
                "wait Input the source array\n"
                "line " + std::to_string(c.destination + static_cast<int>(b)) + "\n"
                "wait Hit ENTER to continue.\n"
                "keys Enter\n"
                "wait FILE TYPE MENU\n"
                "keys Up Up Enter\n"
                "wait FILE MENU\n"
                "keys Right\n";
    }
    script += "keys Left Left Left Left Enter\n"
              "wait MAIN MENU\n"
              "keys Down Down Down Left Enter\n" +
              confirmExitAndEnd();
    const HeadlessRun run = runHeadless(script, drive.option());
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    ASSERT_GE(run.dumpCount(), 2u) << run.screen;
    EXPECT_EQ(screenShows(run.dump(0), "Image file"), c.arrays.size() > 1) << run.screen;
    for (const std::string& line : c.loaded)
      EXPECT_TRUE(screenShows(run.dump(1), line)) << line << "\n" << run.screen;
    EXPECT_FALSE(screenShows(run.dump(1), "Kept points"));
    for (size_t b = 0; b < c.arrays.size(); ++b)
      EXPECT_EQ(savedValues(drive.path / ("SAVED" + std::to_string(b) + ".FLS")), c.arrays[b])
          << b;
  }
}

// Damaged pairs: the file and the reason on the screen, no question to load, the array as it was.
TEST(InstrumentFilesE2e, DamagedPairsAreRefused) {
  struct Case {
    const char* typed;
    const char* reason;
  };
  const Case cases[] = {
      {"WRONGVAR.par", "Not read: B:\\WRONGVAR.SPC: the values as WinEPR (little-endian 32-bit"},
      {"SHORT.PAR", "Not read: B:\\SHORT.SPC: 12 bytes, but 4 values of 4 bytes in B:\\SHORT.PA"},
      {"ORPHAN.par", "Not read: B:\\ORPHAN.SPC: no such file (the values of B:\\ORPHAN.PAR)"},
      {"NOSSY.PAR", "Not read: B:\\NOSSY.PAR: line 1: ANZ 6: RES 3 points a spectrum, and no SS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDirectory drive;
    stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
    copyFixtures(drive.path, "esp/", {"WRONGVAR.par", "WRONGVAR.spc", "SHORT.par", "SHORT.spc",
                                      "ORPHAN.par", "NOSSY.par", "NOSSY.spc"});
    const std::string script =
        startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
        readDataFromFileMenu("PLAIN", 0) +
        "keys Enter\n"
        "wait Either no .FLS or no .ASC\n"
        "keys Enter\n"
        "wait to load or RETURN to exit.\n"
        "line " + c.typed + "\n"
        "wait Input the destination array\n"
        "line 0\n"
        "wait Hit ENTER to continue.\n"
        "dump\n"  // 2
        "keys Enter\n"
        "wait FILE MENU\n" +
        saveAndLeave("AFTER", 0);
    const HeadlessRun run = runHeadless(script, drive.option());
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    ASSERT_GE(run.dumpCount(), 3u) << run.screen;
    EXPECT_TRUE(screenShows(run.dump(2), c.reason)) << run.screen;
    EXPECT_FALSE(screenShows(run.dump(2), "Hit RETURN to load"));
    EXPECT_EQ(savedValues(drive.path / "AFTER.FLS"), (std::vector<int>{0, 12, -7, 32767, -32768}));
  }
}

// A spectrum of 2048 points, its field 3280.5 G to 3485.2 G (0.1 G a step), into a workspace of
// 1024 points keeps points 0 to 1023 and their field, 3280.5 G to 3382.8 G: every kept point
// keeps its field, and the screen says so; a data file and another program's file (CSV) alike.
// Into a workspace of 2048 points it loads whole, as before.
TEST(InstrumentFilesE2e, LongFileKeepsItsFieldAxis) {
  struct Case {
    const char* typed;
    const char* sizeKeys;  // on the array-size screen, from " Bruker" to CONTINUE ON
    const char* kept;      // the line after "Loading file", or nothing
    const char* parameters;
    int points;
  };
  const char* const kBruker1024 = "keys Enter Left Enter\n";
  const char* const kBruker2048 = "keys Enter Right Right Enter Left Left Left Enter\n";
  const Case cases[] = {
      {"LONG", kBruker1024, "Kept points 0 to 1023 of 2048: field 3280.5 to 3382.8 G",
       "FC= 3331.65 FS= 102.3 RG= 1 ST= 20.47 MA= 1 PH= 0", 1024},
      {"LONG", kBruker2048, nullptr, "FC= 3382.85 FS= 204.7 RG= 1 ST= 20.47 MA= 1 PH= 0", 2048},
      {"LONG.CSV", kBruker1024, "Kept points 0 to 1023 of 2048: field 3280.5 to 3382.8 G",
       "FC= 3331.65 FS= 102.3 RG= 0 ST= 0 MA= 0 PH= 0", 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.points));
    TempDirectory drive;
    {
      std::ofstream file(drive.path / "LONG.FLS", std::ios::binary);
      file << "FLS\r\n 2047 \r\n" << std::string(40, 'x') << ',' << std::string(20, ' ') << ','
           << std::string(20, ' ') << "\r\n"
           << " 3382.85       204.7         1             20.47         1             0      "
              "       9.5           2             TE102               \r\n"
           << "Long sweep" << std::string(70, ' ') << "\r\n";
      for (int i = 0; i < 2048; ++i) file << ' ' << i << " \r\n";
      // The same points as CSV: the field of point i is 3280.5 + 0.1 i, exactly as printed.
      std::ofstream csv(drive.path / "LONG.CSV", std::ios::binary);
      csv << "point,field_G,Long sweep\r\n";
      for (int i = 0; i < 2048; ++i) {
        const int tenths = 32805 + i;
        csv << i << ',' << tenths / 10 << '.' << tenths % 10 << ',' << i << "\r\n";
      }
    }
    const std::string script = "wait Display adapter is\n"
                               "line\n"
                               "wait Hit ENTER\n"
                               "line\n"
                               "wait Please enter your name\n"
                               "line Tester\n"
                               "wait Current time is\n"
                               "line\n"
                               "wait CONTINUE ON\n" +
                               std::string(c.sizeKeys) + "wait MAIN MENU\n" + openFileMenu() +
                               "keys Right Right Right\n" + loadTyped(c.typed, 0) +
                               saveAndLeave("BACK", 0);
    const HeadlessRun run = runHeadless(script, drive.option());
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    ASSERT_GE(run.dumpCount(), 2u) << run.screen;
    const auto loaded = run.dump(1);
    ASSERT_GE(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].rfind("Loading file B:\\LONG    .", 0), 0u) << loaded[0];
    if (c.kept) {
      EXPECT_EQ(loaded[1], c.kept);
    } else {
      EXPECT_FALSE(screenShows(loaded, "Kept points")) << run.screen;
    }
    EXPECT_TRUE(screenShows(loaded, c.parameters)) << run.screen;
    EXPECT_TRUE(screenShows(loaded, "Size= " + std::to_string(c.points) + "  points."));
    const std::vector<int> values = savedValues(drive.path / "BACK.FLS");
    ASSERT_EQ(values.size(), static_cast<size_t>(c.points));
    EXPECT_EQ(values.back(), c.points - 1);
  }
}

}  // namespace
}  // namespace tavi
