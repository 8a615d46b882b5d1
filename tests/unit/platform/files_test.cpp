#include "platform/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/errors.h"
#include "platform/text/code_page.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;
using Names = std::set<std::string>;

// A read bound no file of these tests comes near.
constexpr uint64_t kAnySize = 1 << 20;

// Drive B: mapped to a fresh temporary directory.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tavi-files-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    ASSERT_EQ(mapDrive(fs_, 'B', root_), 0);
  }
  void TearDown() override {
    ignoreError(closeAllFiles(fs_));
    stdfs::remove_all(root_);
  }

  void put(const std::string& relative, const std::string& content) {
    stdfs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  std::string slurp(const std::string& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Every entry of a directory, hidden ones included.
  Names names(const std::string& relative = "") {
    Names out;
    for (const auto& entry : stdfs::directory_iterator(root_ / relative))
      out.insert(entry.path().filename().string());
    return out;
  }

  FileSystem fs_;
  stdfs::path root_;
};

stdfs::path sameHostPath(const stdfs::path& p) { return stdfs::weakly_canonical(p); }

TEST_F(FilesTest, DriveMapping) {
  stdfs::create_directories(root_ / "DATA");
  stdfs::create_directories(root_ / "Sub" / "Inner");
  stdfs::create_directories(root_ / "c");
  ASSERT_EQ(mapDrive(fs_, 'c', root_ / "c"), 0);
  const std::string relative_root = stdfs::relative(root_, stdfs::current_path()).string();
  struct Case {
    std::string path;
    std::string host;  // relative to the B: directory
    char drive;
  };
  const Case cases[] = {
      {"B:\\DATA\\X.FLS", "DATA/X.FLS", 'B'},
      {"b:\\data\\", "DATA", 'B'},
      {"B:/data/x.fls", "DATA/x.fls", 'B'},
      {"B:\\sub\\INNER\\..\\..\\DATA\\.\\Y", "DATA/Y", 'B'},
      {"\\DATA\\X.FLS", "DATA/X.FLS", 'B'},
      {"x.fls", "x.fls", 'B'},
      {"B:", "", 'B'},
      {"C:\\Y.ASC", "c/Y.ASC", 'C'},
      {(root_ / "DATA").string() + "/X.FLS", "DATA/X.FLS", 0},
      {(root_ / "sub").string() + "/inner/", "Sub/Inner", 0},
      {"./" + relative_root + "/DATA", "DATA", 0},
  };
  for (const Case& c : cases) {
    ResolvedPath resolved;
    ASSERT_EQ(resolvePath(fs_, c.path, resolved), 0) << c.path;
    EXPECT_EQ(sameHostPath(resolved.host), sameHostPath(root_ / c.host)) << c.path;
    EXPECT_EQ(resolved.drive, c.drive) << c.path;
  }

  ResolvedPath resolved;
  for (const char* above_root : {"B:\\..\\X", "B:\\DATA\\..\\..\\X", "C:.."})
    EXPECT_EQ(resolvePath(fs_, above_root, resolved), kPathNotFound) << above_root;
  EXPECT_EQ(resolvePath(fs_, "B:\\NOPE\\X.FLS", resolved), kPathNotFound);

  FileSystem fresh;  // B: is the current directory
  ASSERT_EQ(resolvePath(fresh, "B:\\X.FLS", resolved), 0);
  EXPECT_EQ(resolved.host, stdfs::current_path() / "X.FLS");
}

TEST_F(FilesTest, DriveNotReady) {
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> lines;
  EXPECT_EQ(openForReading(fs_, 1, "Q:\\X.FLS", kAnySize), kDiskNotReady);
  EXPECT_EQ(failedDrive(fs_), 'Q');
  EXPECT_EQ(openForWriting(fs_, 1, "p:\\X.FLS"), kDiskNotReady);
  EXPECT_EQ(failedDrive(fs_), 'P');
  EXPECT_EQ(changeDirectory(fs_, "A:"), kDiskNotReady);
  EXPECT_EQ(directoryListing(fs_, "Z:\\*.FLS", lines), kDiskNotReady);
  EXPECT_EQ(deleteMatchingFiles(fs_, "Z:\\*.*"), kDiskNotReady);
  EXPECT_FALSE(isOpen(fs_, 1));

  ASSERT_EQ(mapDrive(fs_, 'R', root_ / "missing"), 0);  // a drive with no disk in it
  EXPECT_EQ(listMatchingFiles(fs_, "R:\\*.FLS", entries), kDiskNotReady);
  EXPECT_EQ(failedDrive(fs_), 'R');

  unmapDrive(fs_, 'B');
  EXPECT_EQ(openForReading(fs_, 1, "X.FLS", kAnySize), kDiskNotReady);
  EXPECT_EQ(failedDrive(fs_), 'B');
}

TEST_F(FilesTest, ChangeDirectoryTestsThePath) {
  put("DATA/A.FLS", "1\r\n");
  put("A.FLS", "2\r\n");
  put("Locked/Inner/X.FLS", "3\r\n");
  fs_.not_enterable.push_back(root_ / "Locked");
  const std::pair<std::string, int> cases[] = {
      {"B:\\DATA", 0},
      {"b:\\data\\", 0},
      {"B:", 0},
      {"B:\\", 0},
      {(root_ / "DATA").string(), 0},
      {"B:\\NOPE\\", kPathNotFound},
      {"B:\\DATA\\NOPE", kPathNotFound},
      {"B:\\A.FLS", kPathNotFound},  // a file is not a path
      {"B:\\LOCKED\\", kPathFileAccessError},
      {"B:\\Locked\\Inner", kPathFileAccessError},
      {(root_ / "Locked").string(), kPathFileAccessError},
  };
  for (const auto& [path, error] : cases) EXPECT_EQ(changeDirectory(fs_, path), error) << path;
  EXPECT_EQ(openForReading(fs_, 1, "B:\\LOCKED\\INNER\\X.FLS", kAnySize), kPathFileAccessError);

  // The directory changed last stays the drive's current directory.
  ASSERT_EQ(changeDirectory(fs_, "B:\\DATA\\"), 0);
  ASSERT_EQ(openForReading(fs_, 1, "b:a.fls", kAnySize), 0);
  ASSERT_EQ(openForReading(fs_, 2, "a.fls", kAnySize), 0);
  ASSERT_EQ(openForReading(fs_, 3, "\\a.fls", kAnySize), 0);
  double a = 0, b = 0, c = 0;
  EXPECT_EQ(readNumber(fs_, 1, a), 0);
  EXPECT_EQ(readNumber(fs_, 2, b), 0);
  EXPECT_EQ(readNumber(fs_, 3, c), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
}

TEST_F(FilesTest, NamesMatchIgnoringCase) {
  put("Data/Mixed.fls", " 7 \r\n");
  ASSERT_EQ(openForReading(fs_, 1, "B:\\DATA\\MIXED.FLS", kAnySize), 0);
  double value = 0;
  EXPECT_EQ(readNumber(fs_, 1, value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(openForReading(fs_, 2, "B:\\DATA\\NONE.FLS", kAnySize), kFileNotFound);
  EXPECT_EQ(openForReading(fs_, 2, "B:\\DATA", kAnySize), kPathFileAccessError);

  // A new file gets its name in capitals; an existing one is replaced under its own name.
  ASSERT_EQ(openForWriting(fs_, 2, "b:\\data\\new.fls"), 0);
  EXPECT_EQ(writeText(fs_, 2, "new"), 0);
  EXPECT_EQ(closeFile(fs_, 2), 0);
  ASSERT_EQ(openForWriting(fs_, 3, "B:\\data\\mixed.FLS"), 0);
  EXPECT_EQ(writeText(fs_, 3, "replaced"), 0);
  EXPECT_EQ(closeFile(fs_, 3), 0);
  EXPECT_EQ(names("Data"), (Names{"Mixed.fls", "NEW.FLS"}));
  EXPECT_EQ(slurp("Data/Mixed.fls"), "replaced");
  EXPECT_EQ(slurp("Data/NEW.FLS"), "new");
}

// Names in PC text as typed: "\x8E\x99\x9A" is ÄÖÜ, "\x84\x94\x81" äöü, "\x9A" Ü, "\x81" ü.
TEST(PcNames, EveryPcCharacterSpellsOneHostCharacterAndBack) {
  for (int c = 1; c < 256; ++c) {
    const std::string pc(1, static_cast<char>(c));
    std::string back;
    EXPECT_TRUE(pcTextOfHostName(utf8OfPcText(pc), back)) << c;
    EXPECT_EQ(back, pc) << c;
  }
  std::string shown;
  // Ł and the euro sign are not in the set; a malformed byte is shown the same way.
  EXPECT_FALSE(pcTextOfHostName("M\xC5\x81LL\xE2\x82\xAC.FLS", shown));
  EXPECT_EQ(shown, "M?LL?.FLS");
  EXPECT_FALSE(
      pcTextOfHostName("A\xFF"
                       "B",
                       shown));
  EXPECT_EQ(shown, "A?B");

  struct Capital {
    const char* pc;
    const char* capitals;
  };
  // Pairs of the set capitalise; a letter whose capital the set lacks keeps its accent.
  const Capital capitals[] = {
      {"a\x84\x94\x81\x82\x86\x87\x91\xA4\xE5\xED", "A\x8E\x99\x9A\x90\x8F\x80\x92\xA5\xE4\xE8"},
      {"\x83\xE1\x8E-z", "\x83\xE1\x8E-Z"},
  };
  for (const Capital& c : capitals) EXPECT_EQ(pcCapitals(c.pc), c.capitals) << c.pc;
  EXPECT_EQ(hostNameInCapitals("m\xC3\xBCll-\xC5\x82-\xFF.fls"), "M\xC3\x9CLL-\xC5\x82-\xFF.FLS");
}

TEST_F(FilesTest, NamesArePcTextOnScreenAndUtf8OnTheHost) {
  // Saved as typed in PC text: the host name is UTF-8, in capitals.
  ASSERT_EQ(openForWriting(fs_, 1, "B:\\\x84\x94\x81.fls"), 0);
  EXPECT_EQ(writeText(fs_, 1, " 1 "), 0);
  EXPECT_EQ(closeFile(fs_, 1), 0);
  EXPECT_EQ(names(), Names{"ÄÖÜ.FLS"});
  for (const char* typed : {"B:\\\x8E\x99\x9A.FLS", "b:\\\x84\x94\x81.fls", "\x84\x99\x9A.FlS"}) {
    EXPECT_EQ(openForReading(fs_, 2, typed, kAnySize), 0) << typed;
    ignoreError(closeFile(fs_, 2));
  }
  // An existing name is replaced under its own spelling, whatever the case typed.
  put("müll.fls", " 2 ");
  ASSERT_EQ(openForWriting(fs_, 1, "B:\\M\x9ALL.FLS"), 0);
  EXPECT_EQ(writeText(fs_, 1, " 3 "), 0);
  EXPECT_EQ(closeFile(fs_, 1), 0);
  EXPECT_EQ(slurp("müll.fls"), " 3 ");

  // Listed in PC text; a name with characters outside the set shows "?" and is found only by
  // wildcards, never by a typed name.
  put("MŁLL.FLS", " 4 ");
  put("Ä/INNEN.FLS", " 5 ");
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(listMatchingFiles(fs_, "B:\\*.FLS", entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].host_name, "MŁLL.FLS");
  EXPECT_EQ(entries[0].name, "M?LL");
  EXPECT_EQ(entries[1].name, "m\x81ll");
  EXPECT_EQ(entries[1].extension, "fls");
  EXPECT_EQ(entries[2].name, "\x8E\x99\x9A");
  EXPECT_EQ(openForReading(fs_, 2, "B:\\M?LL.FLS", kAnySize), kFileNotFound);
  EXPECT_TRUE(matchesPattern("M?LL.FLS", entries[0].name + ".FLS"));
  EXPECT_TRUE(matchesPattern("\x84*.*", entries[2].name + ".FLS"));
  std::vector<std::string> lines;
  ASSERT_EQ(directoryListing(fs_, "B:\\M*.FLS", lines), 0);
  EXPECT_EQ(lines[4].rfind("M?LL ", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5].rfind("M\x9ALL ", 0), 0u) << lines[5];

  // Directories too; the listing names them in PC text.
  ASSERT_EQ(changeDirectory(fs_, "B:\\\x84"), 0);
  ASSERT_EQ(directoryListing(fs_, "B:*.FLS", lines), 0);
  EXPECT_EQ(lines[2], " Directory of B:\\\x8E");
  ASSERT_EQ(openForReading(fs_, 2, "B:innen.fls", kAnySize), 0);
  double value = 0;
  EXPECT_EQ(readNumber(fs_, 2, value), 0);
  EXPECT_EQ(value, 5);
  // Wildcards delete what no typed name could.
  int deleted = 0;
  EXPECT_EQ(deleteMatchingFiles(fs_, "B:\\M?LL.*", &deleted), 0);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(names(), (Names{"Ä", "ÄÖÜ.FLS"}));
}

TEST_F(FilesTest, WrittenLinesEndCrlfAndZonesGoOnPast80) {
  ASSERT_EQ(openForWriting(fs_, 1, "B:\\OUT.FLS"), 0);
  ignoreError(writeText(fs_, 1, "FLS"));
  ignoreError(writeLineEnd(fs_, 1));
  ignoreError(writeInteger(fs_, 1, -5));
  ignoreError(writeZoneStep(fs_, 1));
  ignoreError(writeSingle(fs_, 1, 0.5f));
  ignoreError(writeZoneStep(fs_, 1));
  ignoreError(writeText(fs_, 1, "TE102"));
  ignoreError(writeLineEnd(fs_, 1));
  for (int i = 0; i < 9; ++i) {
    ignoreError(writeText(fs_, 1, "x"));
    ignoreError(writeZoneStep(fs_, 1));
  }
  ignoreError(writeLineEnd(fs_, 1));
  ignoreError(
      writeText(fs_, 1, "fourteen chars"));  // fills its zone: the comma goes to the zone after
  ignoreError(writeZoneStep(fs_, 1));
  EXPECT_EQ(writeText(fs_, 1, "y"), 0);
  ASSERT_EQ(closeFile(fs_, 1), 0);

  auto at = [](std::string line, int column, const std::string& item) {
    line.resize(column - 1, ' ');
    return line + item;
  };
  std::string zones;
  for (int column : {1, 15, 29, 43, 57, 71, 85, 99, 113}) zones = at(zones, column, "x");
  const std::string expected = "FLS\r\n" + at(at("-5 ", 15, formatSingle(0.5f)), 29, "TE102") +
                               "\r\n" + at(zones, 127, "") + "\r\n" +
                               at("fourteen chars", 29, "y");
  EXPECT_EQ(slurp("OUT.FLS"), expected);
}

// Reads items by a script, "T" a text and "N" a number; an error shows as "#" and its number.
std::vector<std::string> readScript(ItemReader reader, const std::string& script) {
  std::vector<std::string> out;
  for (char kind : script) {
    std::string text;
    double number = 0;
    const int error = kind == 'T' ? readTextItem(reader, text) : readNumberItem(reader, number);
    if (error) {
      out.push_back(std::string("#").append(std::to_string(error)));
    } else if (kind == 'T') {
      out.push_back(text);
    } else {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.9g", number);
      out.push_back(shown);
    }
  }
  return out;
}

TEST(ItemReader, LineEndsReadTheSame) {
  const std::vector<std::string> lines = {
      "FLS", " 999 ", "Ann,01-02-2024,12:00:00", " 3400         .5            TE102  ", "",
      "a comment, with a comma"};
  const std::vector<std::string> expected = {
      "FLS", "999", "Ann", "01-02-2024", "12:00:00", "3400", "0.5", "TE102  ", "",
      "a comment", "with a comma", "#62"};
  for (const char* line_end : {"\r\n", "\n", "\r"}) {
    std::string text;
    for (const std::string& line : lines) text += line + line_end;
    EXPECT_EQ(readScript({text}, "TNTTTNNTTTTT"), expected) << "line end " << int(line_end[0]);
  }
}

TEST(ItemReader, ReadingRules) {
  struct Case {
    std::string text;
    std::string script;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"  abc  ,def\r\n", "TT", {"abc  ", "def"}},
      {"\"a, b\"  , c\r\n", "TT", {"a, b", "c"}},
      {"\"two\r\nlines\"\r\nnext", "TT", {"two\r\nlines", "next"}},
      {"\r\n\r\nx", "TTT", {"", "", "x"}},
      {"x", "TT", {"x", "#62"}},
      {"  \r\n  ", "TT", {"", "#62"}},
      {"1,,3\r\n", "NNN", {"1", "0", "3"}},
      {"\r\n4", "NN", {"0", "4"}},
      {"12 34\r\n56", "NNN", {"12", "34", "56"}},
      {" 5   ,7   \r\n", "NNN", {"5", "7", "#62"}},
      {" 5   x\r\n", "NT", {"5", "x"}},
      {"1.5E+07 -.25 1D2 +3 7. 1e-999", "NNNNNN", {"15000000", "-0.25", "100", "3", "7", "0"}},
      {"abc\r\n7", "NN", {"#13", "7"}},
      {"1-2 . 1e \"5\"", "NNNN", {"#13", "#13", "#13", "#13"}},
      {"1e999 2", "NN", {"#6", "2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(readScript({c.text}, c.script), c.expected) << c.text;
}

TEST_F(FilesTest, ReadingByNumber) {
  put("A.FLS", "FLS\r\n 3 \r\n\x1A garbage after the end mark");
  EXPECT_EQ(openForReading(fs_, 0, "B:\\A.FLS", kAnySize), kBadFileNumber);
  EXPECT_EQ(openForReading(fs_, 256, "B:\\A.FLS", kAnySize), kBadFileNumber);
  ASSERT_EQ(openForReading(fs_, 1, "B:\\A.FLS", kAnySize), 0);
  EXPECT_EQ(openForReading(fs_, 1, "B:\\A.FLS", kAnySize), kFileAlreadyOpen);
  std::string text;
  double number = 0;
  EXPECT_EQ(readText(fs_, 2, text), kBadFileNumber);
  EXPECT_EQ(writeText(fs_, 1, "x"), kBadFileMode);
  EXPECT_EQ(readText(fs_, 1, text), 0);
  EXPECT_FALSE(atEndOfFile(fs_, 1));
  EXPECT_EQ(readNumber(fs_, 1, number), 0);
  EXPECT_TRUE(atEndOfFile(fs_, 1));
  EXPECT_EQ(readText(fs_, 1, text), kInputPastEnd);
  EXPECT_EQ(closeFile(fs_, 1), 0);
  EXPECT_EQ(closeFile(fs_, 1), 0);  // closing a closed number is no error
}

// Only a regular file within the bound is read. A FIFO, a device or a link to one is refused
// without being opened (a FIFO with no writer would block the open, /dev/zero never ends), and a
// large file before a byte of it is read (the sparse one costs no disk).
TEST_F(FilesTest, ReadingTakesOnlyRegularFilesWithinTheBound) {
  put("SMALL.FLS", std::string(100, 'x'));
  put("DATA/IN.FLS", "");
  ASSERT_EQ(::mkfifo((root_ / "PIPE.FLS").c_str(), 0600), 0);
  stdfs::create_symlink("/dev/zero", root_ / "ZERO.FLS");
  stdfs::create_symlink(root_ / "SMALL.FLS", root_ / "LINK.FLS");
  std::ofstream(root_ / "SPARSE.FLS").close();
  stdfs::resize_file(root_ / "SPARSE.FLS", 2'000'000'000);
  struct Case {
    const char* path;
    uint64_t largest;
    int error;
  };
  const Case cases[] = {
      {"B:\\SMALL.FLS", 100, 0},  // as large as the bound
      {"B:\\LINK.FLS", 100, 0},   // a link to a regular file reads that file
      {"B:\\SMALL.FLS", 99, kOutOfMemory},
      {"B:\\SPARSE.FLS", kAnySize, kOutOfMemory},
      {"B:\\PIPE.FLS", kAnySize, kPathFileAccessError},
      {"B:\\ZERO.FLS", kAnySize, kPathFileAccessError},
      {"/dev/zero", kAnySize, kPathFileAccessError},
      {"/dev/null", kAnySize, kPathFileAccessError},
      {"B:\\DATA", kAnySize, kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(openForReading(fs_, 1, c.path, c.largest), c.error);
    EXPECT_EQ(isOpen(fs_, 1), c.error == 0);  // a refused name leaves the number free
    if (c.error == 0) {
      std::string text;
      EXPECT_EQ(readText(fs_, 1, text), 0);
      EXPECT_EQ(text, std::string(100, 'x'));
    }
    ignoreError(closeFile(fs_, 1));
  }
}

TEST_F(FilesTest, FailedWriteKeepsOldFileAndLeavesNothingBehind) {
  put("OLD.FLS", "old\r\n");

  // The disk fills up midway: a write reports it, every later one too, and the close.
  fs_.free_space_bytes = 10000;
  ASSERT_EQ(openForWriting(fs_, 1, "B:\\OLD.FLS"), 0);
  int first_failure = -1;
  for (int i = 0; i < 5000; ++i) {
    const int number_error = writeInteger(fs_, 1, i);
    const int line_error = writeLineEnd(fs_, 1);
    if (first_failure >= 0) {
      EXPECT_EQ(number_error, kDeviceIoError) << i;
      EXPECT_EQ(line_error, kDeviceIoError) << i;
    } else if (number_error || line_error) {
      first_failure = i;
      EXPECT_EQ(number_error ? number_error : line_error, kDeviceIoError);
    }
  }
  EXPECT_GT(first_failure, 0);
  EXPECT_EQ(closeFile(fs_, 1), kDeviceIoError);
  EXPECT_EQ(slurp("OLD.FLS"), "old\r\n");
  EXPECT_EQ(names(), Names{"OLD.FLS"});

  // The last bytes fail at the close; a new file is then not created at all.
  fs_.free_space_bytes = 5;
  ASSERT_EQ(openForWriting(fs_, 1, "B:\\OLD.FLS"), 0);
  ASSERT_EQ(openForWriting(fs_, 2, "B:\\NEW.FLS"), 0);
  EXPECT_EQ(writeText(fs_, 1, "1234567890"), 0);
  EXPECT_EQ(writeText(fs_, 2, "1234567890"), 0);
  EXPECT_EQ(closeAllFiles(fs_), kDeviceIoError);
  EXPECT_EQ(slurp("OLD.FLS"), "old\r\n");
  EXPECT_EQ(names(), Names{"OLD.FLS"});

  // With room, the old file stays as it was until the new one is closed complete.
  fs_.free_space_bytes = -1;
  ASSERT_EQ(openForWriting(fs_, 1, "B:\\OLD.FLS"), 0);
  EXPECT_EQ(writeText(fs_, 1, std::string(20000, 'n')), 0);
  EXPECT_EQ(slurp("OLD.FLS"), "old\r\n");
  EXPECT_EQ(closeFile(fs_, 1), 0);
  EXPECT_EQ(slurp("OLD.FLS"), std::string(20000, 'n'));
  EXPECT_EQ(names(), Names{"OLD.FLS"});
}

// A set of whole files replaces its old files only when every one of them is complete.
TEST_F(FilesTest, WholeFilesAreWrittenAsASet) {
  put("pair.dsc", "old descriptor");
  put("PAIR.DTA", "old values");
  const std::vector<WholeFile> pair = {{"B:\\PAIR.DSC", "new descriptor"},
                                       {"B:\\pair.dta", std::string(5000, 'v')}};
  struct Case {
    const char* what;
    int64_t freeBytes;
    ErrorNumber error;
  };
  const Case cases[] = {
      {"the disk fills in the first file", 5, kDeviceIoError},
      {"the disk fills in the second file", 100, kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs_.free_space_bytes = c.freeBytes;
    EXPECT_EQ(writeWholeFiles(fs_, pair), c.error);
    EXPECT_EQ(slurp("pair.dsc"), "old descriptor");
    EXPECT_EQ(slurp("PAIR.DTA"), "old values");
    EXPECT_EQ(names(), (Names{"PAIR.DTA", "pair.dsc"}));
  }
  // A target that is a directory refuses the set before anything is written.
  fs_.free_space_bytes = -1;
  stdfs::create_directory(root_ / "SET.DTA");
  EXPECT_EQ(writeWholeFiles(fs_, {{"B:\\SET.DSC", "d"}, {"B:\\SET.DTA", "v"}}),
            kPathFileAccessError);
  EXPECT_EQ(names(), (Names{"PAIR.DTA", "SET.DTA", "pair.dsc"}));
  EXPECT_EQ(writeWholeFiles(fs_, {{"Q:\\X.CSV", "x"}}), kDiskNotReady);

  // With room both are replaced, old names keeping their spelling, and read back whole: no
  // Ctrl-Z ends binary values.
  const std::string values = std::string("\x1A\0\r\n", 4) + std::string(5000, 'v');
  ASSERT_EQ(writeWholeFiles(fs_, {{"B:\\PAIR.DSC", "new descriptor"}, {"B:\\pair.dta", values},
                                  {"B:\\new.csv", "a,b"}}),
            kNoError);
  EXPECT_EQ(names(), (Names{"NEW.CSV", "PAIR.DTA", "SET.DTA", "pair.dsc"}));
  std::string bytes;
  ASSERT_EQ(readWholeFile(fs_, "B:\\Pair.Dta", kAnySize, bytes), kNoError);
  EXPECT_EQ(bytes, values);
  ASSERT_EQ(readWholeFile(fs_, "B:\\PAIR.DSC", kAnySize, bytes), kNoError);
  EXPECT_EQ(bytes, "new descriptor");
  EXPECT_EQ(readWholeFile(fs_, "B:\\NONE.DSC", kAnySize, bytes), kFileNotFound);
  EXPECT_EQ(readWholeFile(fs_, "B:\\PAIR.DSC", 3, bytes), kOutOfMemory);
}

// Hidden temporaries that a killed writer left are removed by the next write in their folder,
// whoever wrote them (this program, the converter, a picture, an earlier version); those of a
// process still running, and names that are only like them, stay.
TEST_F(FilesTest, TheNextWriteRemovesTheTemporariesOfDeadWriters) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
  const Names left = {"." + dead + ".tmp", ".tavi-" + dead + ".tmp", ".tavi-x" + dead + "-1.tmp",
                      ".tavi-" + alive + "-0.tmp", "tavi-" + dead + "-0.tmp",
                      ".OLD.DSC.tavi-" + alive + "-2.tmp"};
  const Names gone = {".tavi-" + dead + "-0.tmp", ".OLD.FLS.tavi-" + dead + "-12.tmp",
                      ".OLD.DTA.tavi-convert-" + dead + "-1-0.tmp",
                      ".OLD.DTA.tavi-convert-" + dead + "-1-0.tmp.old"};
  for (const Names* set : {&left, &gone})
    for (const std::string& name : *set) put(name, "partial");
  stdfs::create_directory(root_ / ("tavi-dir-" + dead));
  put("SUB/.tavi-" + dead + "-0.tmp", "elsewhere");

  ASSERT_EQ(writeWholeFiles(fs_, {{"B:\\NEW.CSV", "a,b"}}), kNoError);
  Names expected = left;
  expected.insert({"NEW.CSV", "SUB", "tavi-dir-" + dead});
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(names("SUB").size(), 1u);  // another folder is that folder's next write's

  // Every writer sweeps: a file by number, and a picture.
  put(".tavi-" + dead + "-7.tmp", "partial");
  ASSERT_EQ(openForWriting(fs_, 1, "B:\\N.FLS"), kNoError);
  EXPECT_EQ(names().count(".tavi-" + dead + "-7.tmp"), 0u);
  // Where the file system has unnamed files, a file being written has no name to leave behind.
  if (const int probe = ::open(root_.c_str(), O_TMPFILE | O_WRONLY, 0600); probe >= 0) {
    ::close(probe);
    EXPECT_EQ(names(), expected);
  }
  ASSERT_EQ(writeText(fs_, 1, "x"), kNoError);
  ASSERT_EQ(closeFile(fs_, 1), kNoError);
  EXPECT_EQ(slurp("N.FLS"), "x");
  put(".tavi-" + dead + "-8.tmp", "partial");
  ASSERT_EQ(replaceHostFile(root_ / "P.PNG", [](const stdfs::path& t) {
              return static_cast<bool>(std::ofstream(t) << "png");
            }),
            kNoError);
  expected.insert({"N.FLS", "P.PNG"});
  EXPECT_EQ(names(), expected);
}

// Appending for records that grow in place: whole appends on the disk, or the file as it was.
TEST_F(FilesTest, AppendIsWholeOrNotAtAll) {
  const stdfs::path file = root_ / "made" / "here" / "x.csv";
  std::string reason;
  ASSERT_EQ(appendToHostFile(fs_, file, AppendTo::kNewFile, "one\r\n", reason), kNoError);
  EXPECT_EQ(reason, "");
  ASSERT_EQ(appendToHostFile(fs_, file, AppendTo::kExistingFile, "two\r\n", reason), kNoError);
  EXPECT_EQ(slurp("made/here/x.csv"), "one\r\ntwo\r\n");

  put("plain", "x");
  stdfs::create_symlink(file, root_ / "link.csv");
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0644), 0);
  struct Case {
    stdfs::path path;
    AppendTo mode;
    int64_t freeBytes;
    ErrorNumber error;
  };
  const Case cases[] = {
      {file, AppendTo::kNewFile, -1, kFileAlreadyExists},
      {root_ / "gone.csv", AppendTo::kExistingFile, -1, kPathNotFound},
      {root_ / "plain" / "x.csv", AppendTo::kNewFile, -1, kPathNotFound},
      {root_ / "link.csv", AppendTo::kExistingFile, -1, kPathFileAccessError},
      {root_ / "fifo", AppendTo::kExistingFile, -1, kPathFileAccessError},
      {file, AppendTo::kExistingFile, 3, kDeviceIoError},  // a full disk midway
      {root_ / "new.csv", AppendTo::kNewFile, 3, kDeviceIoError},
  };
  for (const Case& c : cases) {
    fs_.free_space_bytes = c.freeBytes;
    EXPECT_EQ(appendToHostFile(fs_, c.path, c.mode, "three\r\n", reason), c.error) << c.path;
    EXPECT_NE(reason, "") << c.path;
  }
  // The full disk took three bytes of each: the existing file is cut back, the new one gone.
  EXPECT_EQ(slurp("made/here/x.csv"), "one\r\ntwo\r\n");
  EXPECT_FALSE(stdfs::exists(root_ / "new.csv"));
  EXPECT_TRUE(stdfs::is_symlink(root_ / "link.csv"));

  fs_.free_space_bytes = -1;
  fs_.not_enterable.push_back(root_ / "made" / "here");
  EXPECT_EQ(appendToHostFile(fs_, file, AppendTo::kExistingFile, "four\r\n", reason),
            kPathFileAccessError);
  EXPECT_EQ(slurp("made/here/x.csv"), "one\r\ntwo\r\n");
}

TEST_F(FilesTest, DeletePatterns) {
  const Names files = {"A.FLS", "AB.FLS", "abc.fls", "B.ASC", "NOEXT", "LONGNAME.FLS", "X.Y.FLS"};
  const Names all_fls = {"A.FLS", "AB.FLS", "abc.fls", "LONGNAME.FLS", "X.Y.FLS"};
  const std::pair<std::string, Names> cases[] = {
      {"*.FLS", all_fls},
      {"*.fls", all_fls},
      {"*X.FLS", all_fls},  // "*" ends the name part, as in DOS
      {"a?.fls", {"A.FLS", "AB.FLS"}},
      {"A??.FLS", {"A.FLS", "AB.FLS", "abc.fls"}},
      {"*.*", files},
      {"NOEXT", {"NOEXT"}},
      {"*.", {"NOEXT"}},
      {"*", {"NOEXT"}},
      {"b.asc", {"B.ASC"}},
      {"LONGNA?E.F?S", {"LONGNAME.FLS"}},
      {"LONGNAME.FL", {}},
      {"Q*.FLS", {}},
      {"SUB.FLS", {}},  // a directory, never deleted
  };
  for (const auto& [pattern, deleted] : cases) {
    stdfs::remove_all(root_ / "CASE");
    for (const std::string& name : files) put("CASE/" + name, name);
    put("CASE/SUB.FLS/IN.FLS", "in");
    put("CASE/.HIDDEN.FLS", "hidden");
    int count = -1;
    EXPECT_EQ(deleteMatchingFiles(fs_, "B:\\case\\" + pattern, &count),
              deleted.empty() ? kFileNotFound : 0)
        << pattern;
    EXPECT_EQ(count, static_cast<int>(deleted.size())) << pattern;
    Names left = {"SUB.FLS", ".HIDDEN.FLS"};
    for (const std::string& name : files)
      if (!deleted.count(name)) left.insert(name);
    EXPECT_EQ(names("CASE"), left) << pattern;
    EXPECT_EQ(names("CASE/SUB.FLS"), Names{"IN.FLS"}) << pattern;
  }
  EXPECT_EQ(deleteMatchingFiles(fs_, "B:\\NOPE\\*.*"), kPathNotFound);
}

// What was listed is what is deleted: a matching file that came after the listing stays, and so
// does a listed name that is no longer a file.
TEST_F(FilesTest, DeleteListedTakesOnlyTheListed) {
  put("A.FLS", "a");
  put("B.FLS", "b");
  put("C.FLS", "c");
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(listMatchingFiles(fs_, "B:\\*.FLS", entries), 0);
  put("LATE.FLS", "late");
  stdfs::remove(root_ / "C.FLS");
  stdfs::create_directory(root_ / "C.FLS");
  int count = -1;
  EXPECT_EQ(deleteListedFiles(fs_, "B:\\*.FLS", entries, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names(), (Names{"C.FLS", "LATE.FLS"}));
  EXPECT_EQ(deleteListedFiles(fs_, "B:\\*.FLS", entries, &count), kFileNotFound);  // none left
  EXPECT_EQ(count, 0);
}

TEST_F(FilesTest, ListingSortedIgnoringCase) {
  put("b.fls", "bbb");
  put("A.FLS", "a");
  put("C.fls", "cc");
  put("a.asc", "x");
  put("D.FLS/E.FLS", "");
  struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimes((root_ / "C.fls").c_str(), times), 0);

  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(listMatchingFiles(fs_, "B:\\*.fls", entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].host_name, "A.FLS");
  EXPECT_EQ(entries[1].host_name, "b.fls");
  EXPECT_EQ(entries[2].host_name, "C.fls");
  EXPECT_EQ(entries[1].name, "b");
  EXPECT_EQ(entries[1].extension, "fls");
  EXPECT_EQ(entries[1].size_bytes, 3u);
  EXPECT_EQ(entries[2].modified_unix_s, 1700000000);

  // The layout a DIR reader relies on: four lines, one line per file that starts with the name
  // part and a blank and holds the extension in capitals, then a line without it.
  std::vector<std::string> lines;
  ASSERT_EQ(directoryListing(fs_, "b:*.FLS", lines), 0);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[2], " Directory of B:\\");
  EXPECT_EQ(lines[3], "");
  const char* bases[] = {"A ", "B ", "C "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[4 + i].rfind(bases[i], 0), 0u) << lines[4 + i];
    EXPECT_NE(lines[4 + i].find(" FLS "), std::string::npos) << lines[4 + i];
    const std::string size = std::string(" ").append(std::to_string(entries[i].size_bytes));
    EXPECT_NE(lines[4 + i].find(size + " "), std::string::npos) << lines[4 + i];
  }
  EXPECT_EQ(lines[7].find("FLS"), std::string::npos);

  EXPECT_EQ(directoryListing(fs_, "B:\\*.XYZ", lines), kFileNotFound);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(directoryListing(fs_, "B:\\NOPE\\*.FLS", lines), kPathNotFound);
  fs_.not_enterable.push_back(root_);
  EXPECT_EQ(directoryListing(fs_, "B:\\*.FLS", lines), kPathFileAccessError);
}

}  // namespace
}  // namespace tavi
