// BES3T pairs and CSV files through the FILE menu, as an operator uses them: arrays written by the
// FILE TYPE MENU's " Write BES3T file" and " Write CSV file", read back by the converter's readers
// and by " Read data" with the extension typed; files of other programs scaled into 16 bits or
// spread over several arrays; files refused without a trace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "interchange/bes3t.h"
#include "interchange/conversion.h"
#include "interchange/csv.h"
#include "interchange/workstation_files.h"
#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

// From the FILE MENU with the highlight on " Save data": array k as NAME by the FILE TYPE MENU
// item that `toItem` reaches from " Write data file ". Dumps what `shown` waits for; ends back in
// the FILE MENU.
std::string writeFromFileTypeMenu(const std::string& toItem, const std::string& name, int k,
                                  const std::string& shown = "Hit ENTER to continue.") {
  return "keys Enter\n"
         "wait FILE TYPE MENU\n" +
         toItem +
         "keys Enter\n"
         "wait to save or RETURN to exit.\n"
         "line " + name + "\n"
         "wait Input the source array\n"
         "line " + std::to_string(k) + "\n"
         "wait " + shown + "\n"
         "dump\n"
         "keys Enter\n"
         "wait FILE TYPE MENU\n"
         "keys Up Up Enter\n"
         "wait FILE MENU\n";
}
const std::string kToBes3t = "keys Right Right\n";
const std::string kToCsv = "keys Down\n";
const std::string kToDataFile;

// From the FILE MENU with the highlight on " Save data", back to the main menu and out.
std::string leaveFromSaveData() {
  return "keys Left Left Left Enter\n"
         "wait MAIN MENU\n"
         "keys Down Down Down Left Enter\n" +
         confirmExitAndEnd();
}

// The value lines of a data file the program wrote, each as a number.
std::vector<int> dataFileValues(const stdfs::path& file, size_t headerLines) {
  const std::vector<std::string> lines = crlfLines(readHostFile(file));
  std::vector<int> values;
  for (size_t i = headerLines; i < lines.size(); ++i) values.push_back(std::stoi(lines[i]));
  return values;
}

std::string fileBytes(const stdfs::path& file) { return readHostFile(file); }

// Written from a loaded data file, read back by the converter's readers, and by " Read data"
// with the extension typed (the name rules checked at the same prompt): the values as they were,
// 16-bit samples loaded as they stand, and the parameters each file carries.
TEST(ExchangeFilesE2e, WrittenAndReadBack) {
  struct Case {
    const std::string* toItem;
    const char* readAs;  // typed at the load prompt
    std::vector<std::string> files;
    const char* written;
    const char* parameters;  // the summary's lines after reading
    const char* more;
  };
  const Case cases[] = {
      {&kToBes3t, "out.dsc", {"OUT.DSC", "OUT.DTA"},
       "Files OUT.DSC and OUT.DTA written to B:\\ from array  0 .",
       "FC= 3400 FS= 100 RG= 20000 ST= 200 MA= 1.25 PH= 90", "CV=TE102"},
      // A CSV file carries the field axis, the frequency (in its g column), the title and, in
      // its note lines, every other field.
      {&kToCsv, "OUT.Csv", {"OUT.CSV"}, "File OUT.CSV written to B:\\ from array  0 .",
       "FC= 3400 FS= 100 RG= 20000 ST= 200 MA= 1.25 PH= 90", "CV=TE102"},
  };
  const std::vector<int> plain = {0, 12, -7, 32767, -32768};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readAs);
    TempDirectory drive;
    stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
    const std::string script =
        startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
        readDataFromFileMenu("PLAIN", 0) +  // 0, 1
        "keys Left\n"
        "keys Enter\n"
        "wait FILE TYPE MENU\n"
        "dump\n"  // 2
        "keys Left Enter\n"
        "wait FILE MENU\n" +
        writeFromFileTypeMenu(*c.toItem, "OUT", 0) +  // 3
        "keys Right\n"
        "keys Enter\n"
        "wait Either no .FLS or no .ASC\n"
        "keys Enter\n"
        "wait to load or RETURN to exit.\n"
        "line TEST.TXT\n"
        "line ABCDEFGHI.DSC\n"
        "line " + c.readAs + "\n"
        "wait Input the destination array\n"
        "dump\n"  // 4
        "line 3\n"
        "wait Hit RETURN to load files\n"
        "keys Enter\n"
        "wait Hit ENTER to continue.\n"
        "dump\n"  // 5
        "keys Enter\n"
        "wait FILE MENU\n"
        "keys Left\n" +
        writeFromFileTypeMenu(kToDataFile, "BACK", 3) +  // 6
        leaveFromSaveData();
    const HeadlessRun run = runHeadless(script, drive.option());
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    ASSERT_GE(run.dumpCount(), 7u) << run.screen;

    const auto menu = run.dump(2);
    EXPECT_EQ(menu[0], "FILE TYPE MENU  ;");
    EXPECT_EQ(menu[1], " EXIT to MAIN MENU        Write data file          Write ASCII file");
    EXPECT_EQ(menu[2], " Write BES3T file         Write CSV file");
    EXPECT_EQ(run.dump(3)[0], c.written);

    std::vector<std::string> names = {"BACK.FLS", "PLAIN.FLS"};
    names.insert(names.end(), c.files.begin(), c.files.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(drive.names(), names);  // no temporary file left behind

    // The converter's reader takes what the program wrote.
    interchange::Spectra s;
    std::string error;
    const bool read =
        c.files.size() == 2
            ? interchange::readBes3t(c.files[0], fileBytes(drive.path / c.files[0]), c.files[1],
                                     fileBytes(drive.path / c.files[1]), s, error)
            : interchange::readCsvText(c.files[0], fileBytes(drive.path / c.files[0]), s, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(std::vector<double>(s.values.begin(), s.values.end()),
              std::vector<double>(plain.begin(), plain.end()));
    EXPECT_EQ(s.header.fieldCenter, 3400.0f);
    EXPECT_EQ(s.header.fieldSweep, 100.0f);
    EXPECT_EQ(s.header.frequency, 9.5f);
    EXPECT_EQ(s.header.comment.trimmed(), "Copper sulphate standard");
    if (c.files.size() == 2) {
      EXPECT_FLOAT_EQ(s.header.recGain, 20000.0f);
      EXPECT_EQ(s.header.power, 2.0f);
      EXPECT_EQ(s.header.modAmp, 1.25f);
      EXPECT_EQ(s.header.cavity.trimmed(), "TE102");
      EXPECT_EQ(s.header.user.trimmed(), "Tester");  // stamped as a data file is
      EXPECT_EQ(s.header.date.trimmed(), "06-15-2026");
    }

    // The load prompt refused the other extension and the long name, then took the file.
    const auto prompt = run.dump(4);
    const auto typed = std::find(prompt.begin(), prompt.end(), "? TEST.TXT");
    ASSERT_GE(std::distance(typed, prompt.end()), 5) << run.screen;
    EXPECT_EQ(typed[1], "Don't type extension on filename");
    EXPECT_EQ(typed[2], "? ABCDEFGHI.DSC");
    EXPECT_EQ(typed[3], "Limit filename to 8 characters");
    EXPECT_EQ(typed[4], "? " + std::string(c.readAs));
    const auto loaded = run.dump(5);
    EXPECT_TRUE(screenShows(loaded, "File " + std::string(c.readAs).substr(0, 3) +
                                        "      read into array  3"))
        << run.screen;
    EXPECT_TRUE(screenShows(loaded, "Comments Copper sulphate standard"));
    EXPECT_TRUE(screenShows(loaded, c.parameters));
    EXPECT_TRUE(screenShows(loaded, c.more));
    EXPECT_FALSE(screenShows(loaded, "scaled"));
    EXPECT_EQ(dataFileValues(drive.path / "BACK.FLS", 5), plain);
  }
}

// Files of other programs: values that are no 16-bit samples scaled as tavi-convert --scale
// scales them, the factor on line 2 and in the comment; several blocks into the arrays after the
// destination, by the data file's rules.
TEST(ExchangeFilesE2e, ReadScalesAndSpreadsBlocks) {
  struct Case {
    const char* typed;
    int destination;
    std::vector<std::string> asked;   // lines before the question to load (or the refusal)
    std::vector<std::string> loaded;  // lines after loading
    const char* line2;                // line 2 after loading, exactly, when given
    std::vector<int> values;          // of the destination, saved as a data file; none: not loaded
  };
  std::vector<int> firstThousand(1000);
  std::iota(firstThousand.begin(), firstThousand.end(), 0);
  const Case cases[] = {
      {"WIDE.DSC", 0, {}, {"Comments Transient (values x 3.051851)", "Size= 3  points."},
       "Values scaled into 16 bits: each sample times 3.051851 gives the value", {0, 0, 32767}},
      {"cu.csv", 2, {}, {"File cu       read into array  2", "Comments Cu 77 K (values x 2)"},
       "Values scaled into 16 bits: each sample times 2 gives the value", {1, -32767, 20000}},
      // A file without a title keeps the note alone.
      {"UNTITLED.CSV", 3, {}, {"Comments (values x 3.051851E-05)"},
       "Values scaled into 16 bits: each sample times 3.051851E-05 gives the value",
       {16384, -32767}},
      {"STACK.DSC", 6, {"Image file"},
       {"File STACK    read into array  6", "File STACK    read into array  7",
        "Comments Power series \"A\""},
       "File STACK    read into array  6", {1, 2, 3}},
      {"QUOTED.CSV", 0, {" File puts g-marker data in array  1"},
       {"File QUOTED   read into array  1", "Comments Cu, 'wet'"}, "G marker data into array  1",
       {12, -7, 32767}},
      // Points past the workspace's 1000 are left out before anything is scaled, and said so
      // (the file has no field axis to cut with them).
      {"LONG.CSV", 1, {}, {"Size= 1000  points.", "File LONG     read into array  1"},
       "Kept points 0 to 999 of 1100", firstThousand},
      // No array after 31 for the g-marker block: nothing is loaded.
      {"QUOTED.CSV", 31, {" File puts g-marker data in array  32", "Can only load arrays 0 to  30"},
       {}, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDirectory drive;
    stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");  // one pause: no .ASC
    for (const char* name : {"WIDE.DSC", "WIDE.DTA", "STACK.DSC", "STACK.DTA"})
      stdfs::copy_file(fixturePath(std::string("bes3t/") + name), drive.path / name);
    stdfs::copy_file(fixturePath("csv/QUOTED.CSV"), drive.path / "QUOTED.CSV");
    std::ofstream(drive.path / "CU.CSV", std::ios::binary)
        << "point,Cu 77 K\r\n0,1.5\r\n1,-65534\r\n2,40000\r\n";
    std::ofstream(drive.path / "UNTITLED.CSV", std::ios::binary)
        << "point,signal\r\n0,0.5\r\n1,-1\r\n";
    std::ofstream longer(drive.path / "LONG.CSV", std::ios::binary);
    longer << "point,long\r\n";
    for (int i = 0; i < 1100; ++i) longer << i << "," << (i < 1000 ? i : 99999) << "\r\n";
    longer.close();
    const bool loads = !c.values.empty();
    std::string script = startupToMainMenu() + openFileMenu() +
                         "keys Right Right Right Enter\n"
                         "wait Either no .FLS or no .ASC\n"
                         "keys Enter\n"
                         "wait to load or RETURN to exit.\n"
                         "line " + std::string(c.typed) + "\n"
                         "wait Input the destination array\n"
                         "line " + std::to_string(c.destination) + "\n";
    script += loads ? "wait Hit RETURN to load files\n"
                      "dump\n"  // 0
                      "keys Enter\n"
                      "wait Hit ENTER to continue.\n"
                      "dump\n"  // 1
                      "keys Enter\n"
                      "wait FILE MENU\n"
                      "keys Left\n" +
                          writeFromFileTypeMenu(kToDataFile, "SAVED", c.destination)
                    : "wait Hit ENTER to continue.\n"
                      "dump\n"  // 0
                      "keys Enter\n"
                      "wait FILE MENU\n"
                      "keys Left\n";
    script += leaveFromSaveData();
    const HeadlessRun run = runHeadless(script, drive.option());
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    for (const std::string& line : c.asked)
      EXPECT_TRUE(screenShows(run.dump(0), line)) << line << "\n" << run.screen;
    if (!loads) {
      EXPECT_FALSE(screenShows(run.dump(0), "Hit RETURN to load")) << run.screen;
      EXPECT_FALSE(stdfs::exists(drive.path / "SAVED.FLS"));
      continue;
    }
    const auto loaded = run.dump(1);
    for (const std::string& line : c.loaded)
      EXPECT_TRUE(screenShows(loaded, line)) << line << "\n" << run.screen;
    ASSERT_GE(loaded.size(), 2u);
    EXPECT_EQ(loaded[1], c.line2);
    EXPECT_EQ(dataFileValues(drive.path / "SAVED.FLS", 5), c.values);
  }
}

// The pair is written whole or not at all: with PAIR.DTA taken by a directory, the old PAIR.DSC
// stays as it was and no temporary file is left behind.
TEST(ExchangeFilesE2e, WriteRefusedLeavesTheOldFiles) {
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  std::ofstream(drive.path / "PAIR.DSC", std::ios::binary) << "old";
  stdfs::create_directory(drive.path / "PAIR.DTA");
  const std::string script = startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
                             readDataFromFileMenu("PLAIN", 0) + "keys Left\n" +
                             writeFromFileTypeMenu(kToBes3t, "PAIR", 0, "Error  75") +
                             leaveFromSaveData();
  const HeadlessRun run = runHeadless(script, drive.option());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  EXPECT_FALSE(screenShows(run.dump(2), "written to"));
  EXPECT_EQ(drive.names(), (std::vector<std::string>{"PAIR.DSC", "PAIR.DTA", "PLAIN.FLS"}));
  EXPECT_EQ(fileBytes(drive.path / "PAIR.DSC"), "old");
  EXPECT_TRUE(stdfs::is_empty(drive.path / "PAIR.DTA"));
}

// A file the readers refuse shows the reason and changes nothing: the array keeps its name,
// comment and values.
TEST(ExchangeFilesE2e, ReadRefusedChangesNothing) {
  struct Case {
    const char* typed;
    const char* reason;
    const char* more = nullptr;  // the reason's second line
  };
  const Case cases[] = {
      {"RAGGED.CSV", "Not read: B:\\RAGGED.CSV: line 3: 2 fields, the header row has 3"},
      {"LONE.DSC", "Not read: B:\\LONE.DTA: no such file (the values of B:\\LONE.DSC)"},
      {"SHORT.DSC", "Not read: B:\\SHORT.DTA: 8 bytes, but XPTS 5 values of IRFMT D"},
      // Something else in a file's place: the file and what is there.
      {"DIR.DSC", "Not read: B:\\DIR.DSC: a directory, not a regular file"},
      {"FIFO.DSC", "Not read: B:\\FIFO.DTA: a FIFO, not a regular file"},
      {"DEV.CSV", "Not read: B:\\DEV.CSV: a device, not a regular file"},
      // The descriptor of one export beside the values of another.
      {"TORN.DSC",
       "Not read: B:\\TORN.DTA is not the data B:\\TORN.DSC describes: written by another",
       "export?"},  // on the next line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDirectory drive;
    stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
    stdfs::copy_file(fixturePath("csv/RAGGED.CSV"), drive.path / "RAGGED.CSV");
    stdfs::copy_file(fixturePath("bes3t/D_BIG.DSC"), drive.path / "LONE.DSC");
    const std::string shortDescriptor = "IKKF REAL\nIRFMT D\nBSEQ BIG\nXTYP IDX\nXPTS 5\n"
                                        "XMIN 0\nXWID 4\n";
    std::ofstream(drive.path / "SHORT.DSC", std::ios::binary) << shortDescriptor;
    std::ofstream(drive.path / "SHORT.DTA", std::ios::binary) << std::string(8, '\0');
    stdfs::create_directory(drive.path / "DIR.DSC");
    stdfs::copy_file(fixturePath("bes3t/D_BIG.DSC"), drive.path / "FIFO.DSC");
    ASSERT_EQ(::mkfifo((drive.path / "FIFO.DTA").c_str(), 0644), 0);
    stdfs::create_symlink("/dev/zero", drive.path / "DEV.CSV");
    interchange::Bes3tOutput pair, other;
    std::string error;
    std::vector<std::string> notes;
    interchange::Spectra spectrum;
    ASSERT_TRUE(interchange::readDataFileText("PLAIN.FLS", fileBytes(fixturePath("PLAIN.FLS")),
                                              spectrum, error));
    ASSERT_TRUE(interchange::bes3tOutput(spectrum, interchange::Axis::kDefault, pair, error, notes));
    for (double& v : spectrum.values) v += 1;
    ASSERT_TRUE(interchange::bes3tOutput(spectrum, interchange::Axis::kDefault, other, error, notes));
    std::ofstream(drive.path / "TORN.DSC", std::ios::binary) << pair.dsc;
    std::ofstream(drive.path / "TORN.DTA", std::ios::binary) << other.dta;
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
        "wait FILE MENU\n"
        // The arrays as the list menu shows them, then array 0 saved as a data file.
        "keys Left Left Left Left Enter\n"
        "wait MAIN MENU\n"
        "keys Right Right Enter\n"
        "wait LIST MENU\n"
        "keys Down Enter\n"
        "wait Hit ENTER to continue, any other key to exit.\n"
        "dump\n"  // 3
        "line no more\n"
        "wait LIST MENU\n"
        "keys Up Enter\n"
        "wait MAIN MENU\n"
        "keys Left Left Enter\n"
        "wait FILE MENU\n"
        "keys Right Right\n" +
        writeFromFileTypeMenu(kToDataFile, "AFTER", 0) + leaveFromSaveData();
    const HeadlessRun run = runHeadless(script, drive.option());
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    ASSERT_GE(run.dumpCount(), 4u) << run.screen;
    EXPECT_TRUE(screenShows(run.dump(2), c.reason)) << run.screen;
    if (c.more) {
      EXPECT_TRUE(screenShows(run.dump(2), c.more)) << run.screen;
    }
    EXPECT_FALSE(screenShows(run.dump(2), "Hit RETURN to load"));
    const auto arrays = run.dump(3);
    EXPECT_TRUE(screenShows(arrays, "Array  0      From file.. PLAIN")) << run.screen;
    EXPECT_TRUE(screenShows(arrays, "Comments= Copper sulphate standard"));
    EXPECT_EQ(dataFileValues(drive.path / "AFTER.FLS", 5),
              (std::vector<int>{0, 12, -7, 32767, -32768}));
  }
}

// A spectrum with its g-marker array, by the acquisition's marker mode, goes out whole, as
// tavi-convert writes the data file of the same arrays: the CSV file names the marker column and
// loads back into two arrays; the BES3T pair holds both as a stack of two.
TEST(ExchangeFilesE2e, CompanionArraysGoWithTheSpectrum) {
  TempDirectory drive;
  stdfs::copy_file(fixturePath("GMARK.FLS"), drive.path / "GMARK.FLS");
  const std::string script =
      startupToMainMenu() +
      "keys Enter\n"  // " Collect data Menu"
      "wait DATA ACQUISITION MENU\n"
      "keys Down Down Right Enter\n"  // the marker item
      "wait EPR + g-marker\n"
      "keys Up Up Right Enter\n"  // " Save data to disk "
      "wait FILE MENU\n"
      "keys Right Right Right\n" +
      readDataFromFileMenu("GMARK", 0) +  // 0, 1
      "keys Left\n" +
      writeFromFileTypeMenu(kToCsv, "PAIR", 0) +      // 2
      writeFromFileTypeMenu(kToBes3t, "PAIR", 0) +    // 3
      writeFromFileTypeMenu(kToDataFile, "PAIR", 0) +  // 4
      "keys Right\n" +
      readDataFromFileMenu("PAIR.CSV", 4) +  // 5, 6
      "keys Left Left Left Left Enter\n"
      "wait DATA ACQUISITION MENU\n"
      "keys Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, drive.option());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 7u) << run.screen;
  EXPECT_EQ(run.dump(2)[0], "File PAIR.CSV written to B:\\ from arrays  0 to 1 .");
  EXPECT_EQ(run.dump(3)[0], "Files PAIR.DSC and PAIR.DTA written to B:\\ from arrays  0 to 1 .");

  interchange::Spectra csv, bes3t;
  std::string error;
  ASSERT_TRUE(interchange::readCsvText("PAIR.CSV", fileBytes(drive.path / "PAIR.CSV"), csv, error))
      << error;
  EXPECT_EQ(csv.type, DataFileType::kGMarker);
  EXPECT_EQ(csv.values, (std::vector<double>{1, 2, 3, 0, 2048, 0}));
  ASSERT_TRUE(interchange::readBes3t("PAIR.DSC", fileBytes(drive.path / "PAIR.DSC"), "PAIR.DTA",
                                     fileBytes(drive.path / "PAIR.DTA"), bes3t, error))
      << error;
  EXPECT_EQ(bes3t.blocks(), 2);
  EXPECT_EQ(bes3t.values, csv.values);
  EXPECT_EQ(bes3t.header.cavity.trimmed(), "Dual cavity");

  // What tavi-convert makes of the data file of the same arrays, but for the time of writing.
  std::vector<std::string> notes;
  for (const char* out : {"CONV.CSV", "CONV.DSC"}) {
    interchange::Conversion conversion;
    conversion.in = (drive.path / "PAIR.FLS").string();
    conversion.out = (drive.path / out).string();
    ASSERT_EQ(interchange::convertFile(conversion, notes, error), interchange::kConverted) << error;
  }
  EXPECT_EQ(fileBytes(drive.path / "PAIR.DTA"), fileBytes(drive.path / "CONV.DTA"));
  const auto withoutTime = [](const std::string& text) {
    std::string kept;
    for (size_t start = 0; start < text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      if (text.compare(start, 4, "TIME") != 0 && text.compare(start, 8, "# time: ") != 0)
        kept += text.substr(start, end - start + 1);
      start = end + 1;
    }
    return kept;
  };
  EXPECT_EQ(withoutTime(fileBytes(drive.path / "PAIR.CSV")),
            withoutTime(fileBytes(drive.path / "CONV.CSV")));
  EXPECT_EQ(withoutTime(fileBytes(drive.path / "PAIR.DSC")),
            withoutTime(fileBytes(drive.path / "CONV.DSC")));

  const auto loaded = run.dump(6);
  EXPECT_TRUE(screenShows(loaded, "G marker data into array  5"));
  EXPECT_TRUE(screenShows(loaded, "File PAIR     read into array  5"));
  EXPECT_TRUE(screenShows(loaded, "Comments DPPH with g marker"));
}

}  // namespace
}  // namespace tavi
