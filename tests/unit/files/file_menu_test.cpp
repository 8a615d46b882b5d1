// The FILE MENU's commands: name prompts, delete, read and write, driven by key scripts.
#include <gtest/gtest.h>

#include "display/display.h"
#include "files/data_file.h"
#include "files/file_menu.h"
#include "platform/errors.h"
#include "rigs/datafile_support.h"

namespace tavi {
namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool screenShowsIn(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
}

TEST(DataFileNames, PromptsRefuseAndAskAgain) {
  struct Case {
    bool save;
    int16_t sequential;
    std::string lines;
    const char* expected;
    const char* message;  // shown exactly once; nullptr: no refusal
  };
  const std::string longName(255, 'N');
  const Case cases[] = {
      {false, 0, "TEST.FLS\nTEST", "TEST", "Don't type extension on filename"},
      {false, 0, "A.B.C\nABC", "ABC", "Don't type extension on filename"},
      {false, 0, "ABCDEFGHI\nABCDEFGH", "ABCDEFGH", "Limit filename to 8 characters"},
      {false, 0, longName + "\nX", "X", "Limit filename to 8 characters"},
      {true, 0, "ABCDEFGH", "ABCDEFGH", nullptr},
      {true, 2, "ABCDEFG\nABCDEF", "ABCDEF", "Limit filename to 6 characters"},
      {false, 0, "..\nUP", "UP", "Don't type extension on filename"},
      {false, 0, "\\ETC\nETC", "ETC", "Don't type drive, path or wildcards in filename"},
      {true, 0, "C:X\nX", "X", "Don't type drive, path or wildcards in filename"},
      {true, 0, "/TMP/X\nX", "X", "Don't type drive, path or wildcards in filename"},
      {true, 0, "*\nX", "X", "Don't type drive, path or wildcards in filename"},
      {false, 0, "  MY SPEC  ", "MY SPEC", nullptr},  // blanks inside stay, around it go
      {false, 0, "   ", "", nullptr},
      // A load also takes a BES3T pair or a CSV file by its extension, the limit counting the
      // name alone; a save never does.
      {false, 0, "TEST.DSC", "TEST.DSC", nullptr},
      {false, 0, "ABCDEFGH.csv", "ABCDEFGH.csv", nullptr},
      {false, 0, "MY SPEC .Csv", "MY SPEC.Csv", nullptr},
      {false, 0, "TEST.TXT\nX", "X", "Don't type extension on filename"},
      {false, 0, "TEST.DTA\nX", "X", "Don't type extension on filename"},
      {false, 0, "TEST.SPC\nX", "X", "Don't type extension on filename"},  // a pair by its first file
      {false, 0, "ABCDEFGH.par", "ABCDEFGH.par", nullptr},
      {false, 0, "A.B.DSC\nX", "X", "Don't type extension on filename"},
      {false, 0, ".CSV\nX", "X", "Don't type extension on filename"},
      {false, 0, "ABCDEFGHI.DSC\nX", "X", "Limit filename to 8 characters"},
      {false, 0, "\\X.DSC\nX", "X", "Don't type drive, path or wildcards in filename"},
      {false, 0, "*.CSV\nX", "X", "Don't type drive, path or wildcards in filename"},
      {true, 0, "OUT.DSC\nOUT", "OUT", "Don't type extension on filename"},
      {true, 0, "", "", nullptr},
  };
  for (const Case& c : cases) {
    std::string script;
    for (size_t start = 0; start <= c.lines.size();) {
      const size_t end = std::min(c.lines.find('\n', start), c.lines.size());
      script += "line " + c.lines.substr(start, end - start) + "\n";
      start = end + 1;
    }
    SCOPED_TRACE(script);
    FilesFixture f(script);
    f.ws.Acquisition.SequentialArrays = c.sequential;
    const std::string name = c.save ? askSaveName(f.ws, f.p()) : askLoadName(f.ws, f.p());
    EXPECT_EQ(name, c.expected);
    const std::string screen = f.screenText();
    EXPECT_EQ(occurrences(screen, c.save ? "to save or RETURN to exit." : "to load or RETURN to exit."), 1u);
    if (c.message) EXPECT_EQ(occurrences(screen, c.message), 1u) << screen;
    else EXPECT_EQ(occurrences(screen, "filename"), 0u) << screen;
  }
}

TEST(DataFileDelete, EqualPathsAskOnceDifferentPathsTwice) {
  {
    // Two pauses for the empty listings, one answer: a second question would end the script.
    FilesFixture f("keys Enter Enter\nline\n");
    deleteFiles(f.ws, f.p());
  }
  FilesFixture f("keys Enter\nline A.FLS\nline B.ASC\n");  // B:\DATA\ has no ASCII file
  std::filesystem::create_directory(f.dir / "DATA");
  f.putFixture("PLAIN.FLS", "A.FLS");
  f.putFixture("PLAIN.FLS", "B.ASC");
  f.putFixture("PLAIN.FLS", "DATA/A.FLS");
  f.ws.Files.ReadPath = "B:\\DATA\\";
  deleteFiles(f.ws, f.p());
  EXPECT_EQ(f.hostFiles(), (std::vector<std::string>{"A.FLS", "DATA"}));  // A.FLS under READ, B.ASC under WRITE
  EXPECT_FALSE(std::filesystem::exists(f.dir / "DATA" / "A.FLS"));
}

TEST(DataFileDelete, WildcardsDeleteInTheDirectoryOnly) {
  struct Case {
    const char* answer;
    std::vector<std::string> left;  // in B:\DATA
    bool reported;                  // "Either no .FLS or no .ASC files on this disk."
  };
  const Case cases[] = {
      {"*.ASC", {"ONE.FLS", "TWO.FLS"}, false},
      {"T?O.*", {"ONE.FLS", "THREE.ASC"}, false},
      {"NONE.FLS", {"ONE.FLS", "THREE.ASC", "TWO.FLS"}, true},
      {"..\\*.*", {"ONE.FLS", "THREE.ASC", "TWO.FLS"}, true},
      {"\\OUT.FLS", {"ONE.FLS", "THREE.ASC", "TWO.FLS"}, true},
      {"B:OUT.FLS", {"ONE.FLS", "THREE.ASC", "TWO.FLS"}, true},
      {"../OUT.FLS", {"ONE.FLS", "THREE.ASC", "TWO.FLS"}, true},
      {"; rm -rf *", {"ONE.FLS", "THREE.ASC", "TWO.FLS"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    FilesFixture f(std::string("line ") + c.answer + (c.reported ? "\nkeys Enter\n" : "\n"));
    std::filesystem::create_directory(f.dir / "DATA");
    for (const char* name : {"ONE.FLS", "TWO.FLS", "THREE.ASC"}) f.putFixture("PLAIN.FLS", std::string("DATA/") + name);
    f.putFixture("PLAIN.FLS", "OUT.FLS");
    f.ws.Files.ReadPath = f.ws.Files.WritePath = "B:\\DATA\\";
    deleteFiles(f.ws, f.p());
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(f.dir / "DATA")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "OUT.FLS"));
    EXPECT_EQ(f.ws.Session.LastError == static_cast<float>(kFileNotFound), c.reported);
  }
}

// An answer that matches more than one file lists them as the listing does and asks first; only
// Y or y deletes them. One match is deleted without a question.
TEST(DataFileDelete, MoreThanOneFileOnlyAfterYes) {
  const std::vector<std::string> all = {"A_LONG_NAME.FLS", "NOTES", "ONE.FLS", "TWO.ASC"};
  struct Case {
    const char* answer;
    const char* confirmation;  // nullptr: no question
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"*.*", "Y", {}},
      {"*.*", " y ", {}},
      {"*.*", "N", all},
      {"*.*", "yes", all},
      {"*.*", "", all},
      {"*.FLS", "n", all},
      {"*.FLS", "y", {"NOTES", "TWO.ASC"}},
      {"O*.*", nullptr, {"A_LONG_NAME.FLS", "NOTES", "TWO.ASC"}},
      {"notes", nullptr, {"A_LONG_NAME.FLS", "ONE.FLS", "TWO.ASC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " / " + (c.confirmation ? c.confirmation : "-"));
    // A question with no answer left in the script would end the run here.
    FilesFixture f(std::string("line ") + c.answer + "\n" +
                   (c.confirmation ? std::string("dump\nline ") + c.confirmation + "\n" : ""));
    for (const std::string& name : all) f.putFixture("PLAIN.FLS", name);
    deleteFiles(f.ws, f.p());
    EXPECT_EQ(f.hostFiles(), c.left);
    EXPECT_TRUE(f.t.keys->finished());
    if (c.confirmation) {
      ASSERT_EQ(f.dumps().size(), 1u);
      const std::string question = std::string("This deletes ") + (c.answer == std::string("*.*") ? "4" : "2") +
                                   " files. Are you sure (Y/N)?";  // "*.*" or "*.FLS"
      EXPECT_TRUE(screenShowsIn(f.dumps()[0], question)) << question;
    }
  }
  // The names in the listing's fields, then the question with the count.
  FilesFixture f("line *.*\ndump\nline N\n");
  for (const std::string& name : all) f.putFixture("PLAIN.FLS", name);
  deleteFiles(f.ws, f.p());
  ASSERT_EQ(f.dumps().size(), 1u);
  const std::vector<std::string> rows = f.dumps()[0];
  const auto answer = std::find(rows.begin(), rows.end(), "? *.*");
  ASSERT_GE(std::distance(answer, rows.end()), 3) << ::testing::PrintToString(rows);
  EXPECT_EQ(answer[1], "A_LONG_NAME.FLS NOTES           ONE     .FLS    TWO     .ASC");
  EXPECT_EQ(answer[2], "This deletes 4 files. Are you sure (Y/N)?");
}

TEST(DataFileList, ShowsDataAndAsciiFiles) {
  FilesFixture f("");
  for (const char* name : {"ZETA.FLS", "ALPHA.FLS", "A_LONG_NAME.FLS", "VALUES.ASC", "OTHER.TXT"})
    f.putFixture("PLAIN.FLS", name);
  listDataFiles(f.ws, f.p(), "B:\\");
  EXPECT_EQ(f.t.row(1), "Existing data files");
  EXPECT_EQ(f.t.row(2), "ALPHA   .FLS    A_LONG_NAME.FLS ZETA    .FLS");
  EXPECT_EQ(f.t.row(3), "");
  EXPECT_EQ(f.t.row(4), "Existing ASCII files");
  EXPECT_EQ(f.t.row(5), "VALUES  .ASC");
  EXPECT_EQ(f.t.row(6), "");
}

TEST(DataFileList, NoFilesAreReportedAndTheListingGoesOn) {
  FilesFixture f("keys Enter Enter");
  listDataFiles(f.ws, f.p(), "B:\\");
  EXPECT_EQ(occurrences(f.screenText(), "Either no .FLS or no .ASC files on this disk."), 2u);
  EXPECT_TRUE(f.shows("Existing ASCII files"));
}

TEST(DataFileRead, CommandLoadsIntoTheChosenArray) {
  FilesFixture f("keys Enter\nline gmark\nline 2\nkeys Enter Enter\n");  // no ASCII file: a pause
  f.putFixture("GMARK.FLS");
  readFileCommand(f.ws, f.p());
  EXPECT_EQ(f.ws.Session.CurrentArray, 2);
  EXPECT_EQ(f.ws.ArrayHeaders[2].fileName.trimmed(), "gmark");
  EXPECT_EQ(f.ws.sample(3, 1), 2048);  // the g-marker block
  EXPECT_EQ(f.ws.ArrayHeaders[3].fileName.trimmed(), "gmark");
}

// The typed name is stored before reading and stays whether the file loads or not; the arrays
// keep what they had.
TEST(DataFileRead, AFileThatFailsToLoadKeepsTheTypedName) {
  struct Case {
    const char* name;
    int destination;
    const char* keys;  // after the listing's pause for the missing ASCII files
    float lastError;   // 32767: nothing was reported
  };
  const Case cases[] = {
      {"WORD", 1, "keys Enter Enter", kTypeMismatch},  // broken: confirmed, then reported
      {"IMAGE3", 5, "keys Enter", 32767},              // no room for the stack
      {"PLAIN", 1, "type x", 32767},                   // declined
      {"NONE", 1, "keys Enter", kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesFixture f(std::string("keys Enter\nline ") + c.name + "\nline " + std::to_string(c.destination) + "\n" +
                   c.keys + "\n");
    for (const char* fixture : {"WORD.FLS", "IMAGE3.FLS", "PLAIN.FLS"}) f.putFixture(fixture);
    f.ws.ArrayHeaders[c.destination].fileName = "BEFORE";
    const std::vector<int16_t> data = f.ws.SpectrumData;
    readFileCommand(f.ws, f.p());
    EXPECT_EQ(f.ws.ArrayHeaders[c.destination].fileName.trimmed(), c.name);
    EXPECT_EQ(f.ws.Session.LastError, c.lastError);
    EXPECT_EQ(f.ws.SpectrumData, data);
    EXPECT_TRUE(f.t.keys->finished());
  }
}

TEST(DataFileRead, DriveNotReadyEndsTheCommand) {
  // Both listings report the drive, then one more pause, and no name is asked.
  FilesFixture f("keys Enter Enter Enter");
  f.ws.Files.ReadPath = "Q:\\";
  readFileCommand(f.ws, f.p());
  EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(kDiskNotReady));
  EXPECT_FALSE(f.shows("to load or RETURN"));
}

TEST(DataFileWrite, TypeFollowsTheAcquisitionSetUp) {
  struct Case {
    int16_t markerMode, sequential;
    int array;
    const char* tag;
    int blocks;
  };
  const Case cases[] = {
      {0, 0, 1, "FLS", 1}, {8, 0, 1, "FLG", 2}, {16, 0, 1, "FGG", 3}, {24, 0, 1, "FGG", 3},
      {0, 2, 1, "IMG", 3},
      {8, 0, 7, "FLS", 1},   // no array after 7 for the g-marker data
      {24, 0, 6, "FLS", 1},  // nor two after 6
      {0, 3, 5, "FLS", 1},   // nor a stack of four from 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " from array " + std::to_string(c.array));
    FilesFixture f("line SPEC\nline " + std::to_string(c.array) + "\nwait written to\ndump\nkeys Enter\n");
    f.ws.Acquisition.MarkerMode = c.markerMode;
    f.ws.Acquisition.SequentialArrays = c.sequential;
    for (int a = 0; a <= f.ws.MaxArray; ++a) f.fill(a, static_cast<int16_t>(100 * a), 1);
    if (c.blocks > 1) f.ws.ArrayHeaders[c.array + 1].lastPoint = 4;  // a shorter companion
    writeFileCommand(f.ws, f.p(), SavedFileKind::kDataFile);
    const std::vector<std::string> lines = crlfLines(f.file("SPEC.FLS"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.tag);
    const size_t header = std::string(c.tag) == "IMG" ? 6 : 5;
    // Every block has the length of the first array.
    ASSERT_EQ(lines.size(), header + 10u * c.blocks);
    for (int b = 0; b < c.blocks; ++b)
      EXPECT_EQ(lines[header + 10 * b], " " + std::to_string(100 * (c.array + b)) + " ");
    EXPECT_EQ(f.ws.Files.SaveArray, c.array);
    for (int b = 0; b < c.blocks; ++b) EXPECT_EQ(f.ws.ArrayHeaders[c.array + b].fileName.trimmed(), "SPEC");
    const auto dumps = f.dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0][0], "File SPEC     written to B:\\ from array  " + std::to_string(c.array) + " .");
  }
}

TEST(DataFileWrite, AsciiFileHoldsTheValuesAlone) {
  FilesFixture f("line VALUES\nline 3\nwait written on drive\ndump\nkeys Enter\n");
  f.fill(3, -4, 1);
  f.ws.ArrayHeaders[3].lastPoint = 5;
  writeFileCommand(f.ws, f.p(), SavedFileKind::kAsciiFile);
  EXPECT_EQ(crlfLines(f.file("VALUES.ASC")),
            (std::vector<std::string>{"-4 ", "-3 ", "-2 ", "-1 ", " 0 ", " 1 "}));
  ASSERT_EQ(f.dumps().size(), 1u);
  EXPECT_TRUE(screenShowsIn(f.dumps()[0], "File VALUES   written on drive B:\\ from array  3 ."));
  EXPECT_EQ(f.ws.ArrayHeaders[3].fileName.trimmed(), "VALUES");
}

TEST(DataFileWrite, EmptyNameCancels) {
  FilesFixture f("line\n");
  writeFileCommand(f.ws, f.p(), SavedFileKind::kDataFile);
  EXPECT_TRUE(f.hostFiles().empty());
}

TEST(DataFileWrite, ReplacesAnOldFileOnlyWhenComplete) {
  FilesFixture f("line OLD\nline 0\nkeys Enter Enter\n", 4095, 3);
  f.put("OLD.FLS", "kept");
  f.p().files.free_space_bytes = 9000;
  writeFileCommand(f.ws, f.p(), SavedFileKind::kDataFile);
  EXPECT_EQ(f.file("OLD.FLS"), "kept");
  EXPECT_EQ(f.hostFiles(), std::vector<std::string>{"OLD.FLS"});
  EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(kDeviceIoError));
}

TEST(DataFileWrite, UnreadyDriveIsReported) {
  FilesFixture f("line X\nline 0\nkeys Enter\n");
  f.ws.Files.WritePath = "Q:\\";
  writeFileCommand(f.ws, f.p(), SavedFileKind::kDataFile);
  EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(kDiskNotReady));
  EXPECT_FALSE(isOpen(f.p().files, kDataFileNumber));
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

PixelImage plotPicture(FilesFixture& f) {
  PixelImage picture;
  ignoreError(getImage(f.t.screen, 64, f.ws.DisplayMode.PlotTop, 576, f.ws.DisplayMode.PlotBottom,
                       picture));
  return picture;
}

TEST(DataFileRead, DisplayedArraysAreRedrawnOthersKeepThePicture) {
  struct Case {
    const char* fixture;
    int destination;
    int displayed;
    bool redrawn;
  };
  const Case cases[] = {
      {"PLAIN", 2, 2, true},
      {"PLAIN", 5, 2, false},
      {"GMARK", 1, 2, true},  // the g-marker block goes to the displayed array 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " into " + std::to_string(c.destination));
    FilesFixture f(std::string("keys Enter\nline ") + c.fixture + "\nline " + std::to_string(c.destination) +
                   "\nkeys Enter Enter\n");
    f.putFixture(std::string(c.fixture) + ".FLS");
    setDisplayGeometry(f.ws, f.p());
    f.ws.ArrayOnDisplay[c.displayed] = 1;
    f.fill(c.displayed, 100, 50);
    redrawDisplay(f.ws, f.p());
    const PixelImage before = plotPicture(f);
    readFileCommand(f.ws, f.p());
    EXPECT_EQ(f.ws.Session.RedrawPending, 0);
    EXPECT_EQ(plotPicture(f).pixels != before.pixels, c.redrawn);
  }
}

}  // namespace
}  // namespace tavi
