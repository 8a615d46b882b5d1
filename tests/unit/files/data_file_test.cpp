// Data files: the layout the writer produces, the round trip, and the reader on hand-written
// files, good and broken.
#include <gtest/gtest.h>

#include <cmath>

#include "files/data_file.h"
#include "datafile/data_file_format.h"
#include "platform/errors.h"
#include "platform/screen/screen.h"
#include "rigs/datafile_support.h"

namespace tavi {
namespace {

// Writes array k as NAME.FLS in B:\ the way the save command does.
bool saveDataFile(FilesFixture& f, int k, const std::string& name, int imageCount = kNotAnImage) {
  f.ws.ArrayHeaders[k].fileName = name;
  if (openForWriting(f.p().files, kDataFileNumber, "B:\\" + name + ".FLS") != 0) return false;
  bool ok = writeDataHeader(f.ws, f.p(), k, imageCount);
  const int last = imageCount == kNotAnImage ? k + f.ws.Files.FileKind : k + imageCount;
  for (int a = k; ok && a <= last; ++a) ok = writePoints(f.ws, f.p(), a);
  return closeFile(f.p().files, kDataFileNumber) == 0 && ok;
}

ReadOutcome loadDataFile(FilesFixture& f, int n, const std::string& name) {
  f.ws.ArrayHeaders[n].fileName = name;
  return readDataFile(f.ws, f.p(), n);
}

void setParameters(ArrayHeader& h, std::initializer_list<float> values) {
  float* fields[] = {&h.fieldCenter, &h.fieldSweep, &h.recGain, &h.scanTime,
                     &h.modAmp,      &h.recPhase,   &h.frequency, &h.power};
  int i = 0;
  for (float v : values) *fields[i++] = v;
}

std::vector<float> parametersOf(const ArrayHeader& h) {
  return {h.fieldCenter, h.fieldSweep, h.recGain, h.scanTime, h.modAmp, h.recPhase, h.frequency, h.power};
}

TEST(DataFileWrite, PlainFileLayout) {
  FilesFixture f("", 999, 3);
  for (int i = 0; i <= 999; ++i) f.ws.sample(1, i) = static_cast<int16_t>(i - 500);
  ArrayHeader& h = f.ws.ArrayHeaders[1];
  setParameters(h, {3400, 100.5f, 200000, -1.5e-7f, 1.25f, 0, 9.5f, 2});
  h.cavity = "TE102";
  h.comment = "Copper sulphate";
  ASSERT_TRUE(saveDataFile(f, 1, "LAYOUT"));

  const std::vector<std::string> lines = crlfLines(f.file("LAYOUT.FLS"));
  // Type, size, name, parameter and comment lines, then one line per value.
  ASSERT_EQ(lines.size(), 5u + 1000u);
  EXPECT_EQ(lines[0], "FLS");
  EXPECT_EQ(lines[1], " 999 ");
  EXPECT_EQ(lines[2], "Tester" + std::string(34, ' ') + ",06-15-2026" + std::string(10, ' ') + ",10:00:00" +
                          std::string(12, ' '));
  const char* parameterTexts[] = {" 3400 ", " 100.5 ", " 200000 ", "-1.5E-07 ", " 1.25 ", " 0 ", " 9.5 ", " 2 "};
  ASSERT_EQ(lines[3].size(), 8u * 14u + 20u);
  for (int k = 0; k < 8; ++k) {
    std::string zone(parameterTexts[k]);
    zone.resize(14, ' ');
    EXPECT_EQ(lines[3].substr(14 * k, 14), zone) << "zone " << k;
  }
  EXPECT_EQ(lines[3].substr(112), "TE102" + std::string(15, ' '));
  EXPECT_EQ(lines[4], "Copper sulphate" + std::string(65, ' '));
  EXPECT_EQ(lines[5], "-500 ");
  EXPECT_EQ(lines[505], " 0 ");
  EXPECT_EQ(lines[1004], " 499 ");
  // The header in memory was stamped as written.
  EXPECT_EQ(h.user.trimmed(), "Tester");
  EXPECT_EQ(h.date.trimmed(), "06-15-2026");
  EXPECT_EQ(h.time.trimmed(), "10:00:00");
}

TEST(DataFileWrite, ImageAndMarkerFilesCarryTheirBlocks) {
  struct Case {
    int fileKind, imageCount;
    std::vector<std::string> head;  // lines before the name line
    size_t blocks;
  };
  const Case cases[] = {
      {0, 3, {"IMG", " 3 ", " 9 "}, 4},
      {1, kNotAnImage, {"FLG", " 9 "}, 2},
      {2, kNotAnImage, {"FGG", " 9 "}, 3},
  };
  for (const Case& c : cases) {
    FilesFixture f("");
    f.ws.Files.FileKind = static_cast<int16_t>(c.fileKind);
    for (int a = 2; a < 6; ++a) f.fill(a, static_cast<int16_t>(100 * a), 1);
    ASSERT_TRUE(saveDataFile(f, 2, "BLOCKS", c.imageCount));
    const std::vector<std::string> lines = crlfLines(f.file("BLOCKS.FLS"));
    ASSERT_EQ(lines.size(), c.head.size() + 3 + 10 * c.blocks) << c.head[0];
    for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(lines[i], c.head[i]);
    const size_t values = c.head.size() + 3;
    for (size_t b = 0; b < c.blocks; ++b)
      EXPECT_EQ(lines[values + 10 * b], " " + std::to_string(100 * (2 + b)) + " ") << c.head[0] << " block " << b;
  }
}

TEST(DataFileRoundTrip, EveryFieldAndValueComesBack) {
  FilesFixture f("keys Enter Enter");
  f.ws.Session.UserName = "Ada Lovelace";
  ArrayHeader& h = f.ws.ArrayHeaders[2];
  setParameters(h, {3456.789f, -1.234567e-4f, 9.87654e9f, 1e-8f, 33.33333f, -180, 9.4321f, 0.0625f});
  h.cavity = "TE102 rectangular";
  h.comment = "";  // blank fields are written as "?"
  h.lastPoint = 7;
  for (int i = 0; i <= 9; ++i) f.ws.sample(2, i) = static_cast<int16_t>(i % 2 ? 32767 - i : -32768 + i);
  ASSERT_TRUE(saveDataFile(f, 2, "TRIP"));
  const ArrayHeader written = h;
  f.fill(5, -1, 0);

  ASSERT_EQ(loadDataFile(f, 5, "TRIP"), ReadOutcome::kLoaded);
  const ArrayHeader& back = f.ws.ArrayHeaders[5];
  EXPECT_EQ(back.lastPoint, 7);
  EXPECT_EQ(back.user, written.user);
  EXPECT_EQ(back.user.trimmed(), "Ada Lovelace");
  EXPECT_EQ(back.date, written.date);
  EXPECT_EQ(back.time, written.time);
  EXPECT_EQ(back.cavity, written.cavity);
  EXPECT_EQ(back.comment.trimmed(), "?");
  EXPECT_EQ(written.comment.trimmed(), "?");
  const std::vector<float> sent = parametersOf(written), got = parametersOf(back);
  for (size_t k = 0; k < sent.size(); ++k)
    EXPECT_NEAR(got[k], sent[k], std::fabs(sent[k]) * 6e-7) << "parameter " << k;
  for (int i = 0; i <= 7; ++i) EXPECT_EQ(f.ws.sample(5, i), f.ws.sample(2, i)) << i;
  EXPECT_EQ(f.ws.sample(5, 8), -1);  // beyond lastPoint the array keeps what it had
  EXPECT_EQ(back.fileName.trimmed(), "TRIP");
}

TEST(DataFileRoundTrip, MarkerAndImageFilesFillTheirArraysAgain) {
  struct Case {
    int fileKind, imageCount, further;
  };
  for (const Case c : {Case{1, kNotAnImage, 1}, Case{2, kNotAnImage, 2}, Case{0, 3, 3}}) {
    SCOPED_TRACE(c.further);
    FilesFixture f("keys Enter Enter");
    f.ws.Files.FileKind = static_cast<int16_t>(c.fileKind);
    for (int a = 0; a < 4; ++a) f.fill(a, static_cast<int16_t>(-300 * a), static_cast<int16_t>(a + 1));
    f.ws.ArrayHeaders[0].comment = "Stack";
    ASSERT_TRUE(saveDataFile(f, 0, "BLOCKS", c.imageCount));
    ASSERT_EQ(loadDataFile(f, 4, "BLOCKS"), ReadOutcome::kLoaded);
    for (int b = 0; b <= c.further; ++b) {
      EXPECT_EQ(f.samples(4 + b), f.samples(b)) << "block " << b;
      EXPECT_EQ(f.ws.ArrayHeaders[4 + b].comment.trimmed(), "Stack");
    }
    if (c.further < 3) {
      EXPECT_EQ(f.samples(4 + c.further + 1), std::vector<int16_t>(10, 0));  // the next array untouched
    }
  }
}

TEST(DataFileRoundTrip, TextWithCommasIsQuotedAndComesBackWhole) {
  FilesFixture f("keys Enter Enter");
  f.ws.Session.UserName = "Smith, J.";
  ArrayHeader& h = f.ws.ArrayHeaders[0];
  h.cavity = "TE102, loaded";
  h.comment = "Cu, Zn and \"Ni\", 77 K";
  f.fill(0, 10, 3);
  ASSERT_TRUE(saveDataFile(f, 0, "COMMA"));
  const std::vector<std::string> lines = crlfLines(f.file("COMMA.FLS"));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2].substr(0, 42), "\"Smith, J." + std::string(31, ' ') + "\"");
  EXPECT_EQ(lines[4], "\"Cu, Zn and 'Ni', 77 K" + std::string(59, ' ') + "\"");

  ASSERT_EQ(loadDataFile(f, 1, "COMMA"), ReadOutcome::kLoaded);
  const ArrayHeader& back = f.ws.ArrayHeaders[1];
  EXPECT_EQ(back.user.trimmed(), "Smith, J.");
  EXPECT_EQ(back.cavity.trimmed(), "TE102, loaded");
  EXPECT_EQ(back.comment.trimmed(), "Cu, Zn and 'Ni', 77 K");
  EXPECT_EQ(f.samples(1), f.samples(0));
}

// The reader's bound admits the largest file the system writes: every sample of a workspace at
// its widest, in one file with a header of quoted texts and parameters in exponent form; one byte
// more than the bound is refused before reading, with its own message.
TEST(DataFileRead, TheLargestFileLoadsOneByteMoreIsRefused) {
  FilesFixture f("keys Enter Enter Enter", 8191, 3);
  f.ws.Session.UserName = "Smith, J." + std::string(31, 'x');
  for (int a = 0; a <= 3; ++a) f.fill(a, -32768, 0);
  ArrayHeader& h = f.ws.ArrayHeaders[0];
  setParameters(h, {-1.234567e7f, -1.234567e7f, -1.234567e7f, -1.234567e7f, -1.234567e-7f, -1.234567e-7f,
                    -1.234567e-7f, -1.234567e-7f});
  h.cavity = "TE102, loaded" + std::string(7, 'x');
  h.comment = "Cu, Zn" + std::string(74, 'x');
  ASSERT_TRUE(saveDataFile(f, 0, "WIDEST", 3));
  const uint64_t size = std::filesystem::file_size(f.dir / "WIDEST.FLS");
  EXPECT_LE(size, data_file_bytes::kHeader + kSampleBudget * data_file_bytes::kValueLine);
  EXPECT_GT(size, kSampleBudget * data_file_bytes::kValueLine);
  f.fill(0, 0, 0);
  ASSERT_EQ(loadDataFile(f, 0, "WIDEST"), ReadOutcome::kLoaded);
  EXPECT_EQ(f.samples(0), std::vector<int16_t>(8192, -32768));

  std::ofstream(f.dir / "HUGE.FLS").close();
  std::filesystem::resize_file(f.dir / "HUGE.FLS", kLargestDataFileBytes + 1);
  const std::vector<int16_t> data = f.ws.SpectrumData;
  EXPECT_EQ(loadDataFile(f, 1, "HUGE"), ReadOutcome::kNotLoaded);
  EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(kOutOfMemory));
  EXPECT_TRUE(f.shows("File too large to be a data file.")) << f.screenText();
  EXPECT_EQ(f.ws.SpectrumData, data);
  EXPECT_FALSE(isOpen(f.p().files, kDataFileNumber));
}

TEST(DataFileFormat, FieldTextForFile) {
  struct Case {
    const char* stored;
    const char* written;
  };
  const Case cases[] = {
      {"TE102     ", "TE102     "},              // as it stands
      {"  lead    ", "  lead    "},              // leading blanks too
      {"say \"hi\"  ", "say \"hi\"  "},          // a quote inside is harmless
      {"a,b  ", "\"a,b  \""},                    // a comma would split it
      {"  \"x  ", "\"  'x  \""},                 // a quote first would run past it
      {"line\nend", "\"line\nend\""},            // so would a line end
  };
  for (const Case& c : cases) EXPECT_EQ(fieldTextForFile(c.stored), c.written) << c.stored;
}

TEST(DataFileWrite, FailedWriteKeepsTheOldFileAndSaysNothingWritten) {
  // A long file fails while its values are written; a short one only when it is put on the disk.
  struct Case {
    int16_t lastPoint;
    int64_t freeBytes;
  };
  for (const Case c : {Case{4095, 9000}, Case{9, 10}}) {
    FilesFixture f("keys Enter", 4095, 3);
    f.put("FULL.FLS", "old contents");
    f.fill(0, -2000, 1);
    f.ws.ArrayHeaders[0].lastPoint = c.lastPoint;
    f.ws.ArrayHeaders[0].fileName = "FULL";
    f.p().files.free_space_bytes = c.freeBytes;
    ASSERT_EQ(openForWriting(f.p().files, kDataFileNumber, "B:\\FULL.FLS"), 0);
    ASSERT_TRUE(writeDataHeader(f.ws, f.p(), 0));
    EXPECT_FALSE(writePoints(f.ws, f.p(), 0)) << c.lastPoint;
    EXPECT_TRUE(f.shows("Device error or disk full")) << c.lastPoint;
    EXPECT_FALSE(f.shows("written on drive")) << c.lastPoint;
    EXPECT_FALSE(isOpen(f.p().files, kDataFileNumber));
    EXPECT_EQ(f.file("FULL.FLS"), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir), std::filesystem::directory_iterator()), 1);
  }
}

TEST(DataFileWrite, Messages) {
  FilesFixture f("");
  f.ws.Files.WritePath = "B:\\";
  f.ws.ArrayHeaders[3].fileName = "NAME";
  ASSERT_EQ(openForWriting(f.p().files, kDataFileNumber, "B:\\NAME.ASC"), 0);
  ignoreError(locate(f.t.screen, 10, 1));
  ASSERT_TRUE(writePoints(f.ws, f.p(), 3));
  EXPECT_EQ(f.t.row(10), "File NAME     written on drive B:\\ from array  3 .");
  ASSERT_EQ(closeFile(f.p().files, kDataFileNumber), 0);
  EXPECT_EQ(crlfLines(f.file("NAME.ASC")).size(), 10u);  // an ASCII file is the values alone

  f.ws.Files.SaveArray = 3;
  showWrittenMessage(f.ws, f.p());
  EXPECT_EQ(f.t.row(1), "File NAME     written to B:\\ from array  3 .");
  EXPECT_EQ(f.t.row(10), "");
}

// ---- Reading hand-written files ------------------------------------------------------------

struct Loaded {
  const char* fixture;
  int destination;
  std::vector<std::vector<int16_t>> blocks;  // the values each array from the destination on holds
  const char* user;
  float fieldCenter;
};

TEST(DataFileRead, FixturesLoadAsTheLayoutSays) {
  const Loaded cases[] = {
      {"PLAIN.FLS", 3, {{0, 12, -7, 32767, -32768}}, "Ada Lovelace", 3400},
      {"LFONLY.FLS", 0, {{0, 12, -7, 32767, -32768}}, "Ada Lovelace", 3400},
      {"GMARK.FLS", 6, {{1, 2, 3}, {0, 2048, 0}}, "Marker", 3300},
      {"GFIELD.FLS", 0, {{10, 20, 30}, {0, 2048, 0}, {2048, 0, 2048}}, "Field", 3350},
      {"IMAGE3.FLS", 2, {{100, 101}, {200, 201}, {300, 301}, {400, 401}}, "Stack", 3400},
      // 12 points from 3350 G, 100 G in 11 steps: the 10 kept span 9 steps, centred half-way.
      {"LONGER.FLS", 1, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}}, "Long", 3350 + 100.0f * 9 / 11 / 2},
      {"EXPNEG.FLS", 7, {{-1, -200, -32768, -4095}}, "Exponent", 1.5e7f},
      {"QUOTED.FLS", 4, {{5, -5}}, "Smith, J.", 3400},
  };
  for (const Loaded& c : cases) {
    SCOPED_TRACE(c.fixture);
    FilesFixture f("keys Enter Enter");
    f.putFixture(c.fixture);
    for (int a = 0; a <= f.ws.MaxArray; ++a) f.fill(a, static_cast<int16_t>(-1000 * a), 0);
    const Workspace before = f.ws;
    std::string name(c.fixture);
    name.resize(name.find('.'));
    ASSERT_EQ(loadDataFile(f, c.destination, name), ReadOutcome::kLoaded);

    const int last = c.destination + static_cast<int>(c.blocks.size()) - 1;
    for (int a = 0; a <= f.ws.MaxArray; ++a) {
      if (a < c.destination || a > last) {
        for (int i = 0; i <= f.ws.MaxPoint; ++i)
          EXPECT_EQ(f.ws.sample(a, i), before.sample(a, i)) << "array " << a << " changed";
        EXPECT_EQ(f.ws.ArrayHeaders[a].comment, before.ArrayHeaders[a].comment) << "array " << a;
        continue;
      }
      const std::vector<int16_t>& block = c.blocks[a - c.destination];
      const ArrayHeader& h = f.ws.ArrayHeaders[a];
      EXPECT_EQ(h.lastPoint, static_cast<int>(block.size()) - 1) << "array " << a;
      EXPECT_EQ(h.user.trimmed(), c.user) << "array " << a;
      EXPECT_FLOAT_EQ(h.fieldCenter, c.fieldCenter) << "array " << a;
      EXPECT_EQ(h.fileName.trimmed(), name) << "array " << a;
      for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(f.ws.sample(a, static_cast<int>(i)), block[i]) << a << ":" << i;
      for (int i = static_cast<int>(block.size()); i <= f.ws.MaxPoint; ++i)
        EXPECT_EQ(f.ws.sample(a, i), before.sample(a, i)) << "past the block " << a << ":" << i;
    }
  }
}

TEST(DataFileRead, HeaderFieldsOfHandWrittenFiles) {
  FilesFixture f("keys Enter Enter Enter Enter");
  f.putFixture("EXPNEG.FLS");
  f.putFixture("QUOTED.FLS");
  ASSERT_EQ(loadDataFile(f, 0, "EXPNEG"), ReadOutcome::kLoaded);
  const std::vector<float> expected = {1.5e7f, -2.5e-3f, 1.234568e10f, 3600, 1e-8f, -45, 34.5f, 200};
  EXPECT_EQ(parametersOf(f.ws.ArrayHeaders[0]), expected);
  EXPECT_EQ(f.ws.ArrayHeaders[0].date.trimmed(), "07-08-2010");
  EXPECT_EQ(f.ws.ArrayHeaders[0].time.trimmed(), "14:15:16");
  EXPECT_EQ(f.ws.ArrayHeaders[0].cavity.trimmed(), "Q band");
  EXPECT_EQ(f.ws.ArrayHeaders[0].comment.trimmed(), "Negative values");

  ASSERT_EQ(loadDataFile(f, 1, "QUOTED"), ReadOutcome::kLoaded);
  EXPECT_EQ(f.ws.ArrayHeaders[1].cavity.trimmed(), "TE102, loaded");
  EXPECT_EQ(f.ws.ArrayHeaders[1].comment.trimmed(), "Cu, Zn and Ni; 77 K");
  EXPECT_EQ(f.ws.ArrayHeaders[1].date.trimmed(), "02-29-2024");
}

TEST(DataFileRead, ShowsWhatItLoadedAndASummary) {
  FilesFixture f("keys Enter Enter");
  f.putFixture("GMARK.FLS");
  ignoreError(locate(f.t.screen, 1, 1));
  ASSERT_EQ(loadDataFile(f, 3, "GMARK"), ReadOutcome::kLoaded);
  const std::vector<std::string> expected = {
      "Loading file B:\\GMARK   .FLS into array  3",
      "G marker data into array  4",
      "File GMARK    read into array  3",
      "File GMARK    read into array  4",
      "Comments DPPH with g marker",
      "",
      "Spectrometer parameters are ..",
      "FC= 3300 FS= 200 RG= 1000 ST= 100 MA= .5 PH= 0",
      "FQ= 9.25 PW= 10 Size= 3  points.",
      "CV=Dual cavity",
      "Name Marker",
      "Time = 23:59:59              Date = 01-02-1991",
      " Hit ENTER to continue.",
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(f.t.row(static_cast<int>(i) + 1), expected[i]) << i;
}

TEST(DataFileRead, UnknownTagIsAPlainSpectrum) {
  FilesFixture f("keys Enter Enter");
  std::string text = readHostFile(fixturePath("GMARK.FLS"));
  text.replace(0, 3, "XYZ");
  f.put("XYZ.FLS", text);
  ASSERT_EQ(loadDataFile(f, 7, "XYZ"), ReadOutcome::kLoaded);  // array 7 is the last: no room for a marker
  EXPECT_EQ(f.ws.sample(7, 2), 3);
  EXPECT_EQ(f.ws.ArrayHeaders[7].lastPoint, 2);
  EXPECT_FALSE(f.shows("g-marker"));
}

TEST(DataFileRead, NoRoomForTheCompanionOrStackArrays) {
  struct Case {
    const char* fixture;
    const char* imageCount;  // replaces the count of IMAGE3.FLS (3) when given
    int destination;
    const char* message;
  };
  const Case cases[] = {
      {"GMARK.FLS", nullptr, 7, "Can only load arrays 0 to  6"},
      {"GFIELD.FLS", nullptr, 6, "Can only load arrays 0 to  5"},
      {"IMAGE3.FLS", nullptr, 5, "Can only load arrays 0 to  4"},
      {"IMAGE3.FLS", " 4 ", 4, "Can only load arrays 0 to  3"},
      // More arrays than the workspace has: no destination would do.
      {"IMAGE3.FLS", " 8 ", 0, "The file needs 9 arrays, the workspace has only 8"},
      {"IMAGE3.FLS", " 30000 ", 3, "The file needs 30001 arrays, the workspace has only 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.imageCount ? c.imageCount : ""));
    FilesFixture f("keys Enter");
    f.putFixture(c.fixture);
    if (c.imageCount) {
      std::string text = f.file(c.fixture);
      text.replace(text.find(" 3 "), 3, c.imageCount);
      f.put(c.fixture, text);
    }
    std::string name(c.fixture);
    name.resize(name.find('.'));
    f.ws.ArrayHeaders[c.destination].fileName = name;
    const std::vector<int16_t> data = f.ws.SpectrumData;
    ASSERT_EQ(readDataFile(f.ws, f.p(), c.destination), ReadOutcome::kNotLoaded);
    EXPECT_TRUE(f.shows(c.message)) << f.screenText();
    EXPECT_FALSE(f.shows("to -")) << f.screenText();
    EXPECT_FALSE(f.shows("Hit RETURN to load"));
    EXPECT_EQ(f.ws.SpectrumData, data);
    EXPECT_EQ(f.ws.ArrayHeaders[c.destination].lastPoint, f.ws.MaxPoint);
    EXPECT_FALSE(isOpen(f.p().files, kDataFileNumber));
  }
}

TEST(DataFileRead, BrokenFilesAreReportedAndChangeNothing) {
  const std::string good = readHostFile(fixturePath("PLAIN.FLS"));
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    int error;
    const char* keys;  // confirmation (when the tag passes) and the error's pause
  };
  const Case cases[] = {
      {"ends early", readHostFile(fixturePath("TRUNC.FLS")), kInputPastEnd, "keys Enter Enter"},
      {"a word among the values", readHostFile(fixturePath("WORD.FLS")), kTypeMismatch, "keys Enter Enter"},
      {"a value of 40000", readHostFile(fixturePath("BIG.FLS")), kOverflow, "keys Enter Enter"},
      {"empty", "", kInputPastEnd, "keys Enter"},
      {"negative size", replaced("\r\n 4 \r\n", "\r\n-3 \r\n"), kIllegalFunctionCall, "keys Enter Enter"},
      {"size beyond 16 bits", replaced("\r\n 4 \r\n", "\r\n 70000 \r\n"), kOverflow, "keys Enter Enter"},
      {"a word for a parameter", replaced(" 20000 ", " gain  "), kTypeMismatch, "keys Enter Enter"},
      {"a parameter beyond single precision", replaced(" 20000 ", " 1E+39 "), kOverflow, "keys Enter Enter"},
      {"image count not a number", "IMG\r\nthree\r\n", kTypeMismatch, "keys Enter"},
      {"negative image count", "IMG\r\n-2 \r\n 0 \r\n", kIllegalFunctionCall, "keys Enter"},
      {"an image block short", replaced("FLS\r\n", "IMG\r\n 1 \r\n"), kInputPastEnd, "keys Enter Enter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesFixture f(c.keys);
    f.put("BROKEN.FLS", c.text);
    for (int a = 0; a <= f.ws.MaxArray; ++a) f.fill(a, static_cast<int16_t>(a), 1);
    f.ws.ArrayHeaders[2].fileName = "BROKEN";
    f.ws.ArrayHeaders[2].comment = "Kept";
    const Workspace before = f.ws;
    EXPECT_EQ(readDataFile(f.ws, f.p(), 2), ReadOutcome::kBroken);
    EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(c.error));
    EXPECT_EQ(f.ws.SpectrumData, before.SpectrumData);
    for (int a = 0; a <= f.ws.MaxArray; ++a) {
      const ArrayHeader &now = f.ws.ArrayHeaders[a], &was = before.ArrayHeaders[a];
      EXPECT_TRUE(now.lastPoint == was.lastPoint && now.user == was.user && now.comment == was.comment &&
                  now.fieldCenter == was.fieldCenter && now.recGain == was.recGain && now.fileName == was.fileName)
          << "header of array " << a;
    }
    EXPECT_FALSE(isOpen(f.p().files, kDataFileNumber));
  }
}

TEST(DataFileRead, OnlyEnterLoads) {
  for (const char* keys : {"type x", "keys Down", "keys Esc"}) {
    SCOPED_TRACE(keys);
    FilesFixture f(keys);
    f.putFixture("PLAIN.FLS");
    const std::vector<int16_t> data = f.ws.SpectrumData;
    EXPECT_EQ(loadDataFile(f, 0, "PLAIN"), ReadOutcome::kNotLoaded);
    EXPECT_EQ(f.ws.SpectrumData, data);
    EXPECT_EQ(f.ws.ArrayHeaders[0].lastPoint, f.ws.MaxPoint);
    EXPECT_FALSE(f.shows("Loading file"));
    EXPECT_FALSE(isOpen(f.p().files, kDataFileNumber));
  }
}

TEST(DataFileRead, MissingFileIsReported) {
  FilesFixture f("keys Enter");
  EXPECT_EQ(loadDataFile(f, 0, "NONE"), ReadOutcome::kNotLoaded);
  EXPECT_TRUE(f.shows("Either no .FLS or no .ASC files on this disk."));
  EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(kFileNotFound));
}

TEST(DataFileFormat, ItemsMaySpreadOverLinesAndCommas) {
  // Values two to a line, a comma between them, an empty line read as 0.
  ItemReader reader{" 2\r\nname,date,time\r\n1,2,3,4,5,6,7,8,cav\r\ncomment\r\n 5, -6\r\n\r\n"};
  DataFileBody body;
  ASSERT_EQ(readDataFileBody(reader, 1, 9, body), 0);
  EXPECT_EQ(body.values, (std::vector<int16_t>{5, -6, 0}));
  EXPECT_EQ(body.header.power, 8);
  EXPECT_EQ(body.header.cavity.trimmed(), "cav");
  EXPECT_EQ(body.header.user.trimmed(), "name");
}

}  // namespace
}  // namespace tavi
