// The workstation's own files in the converter: data files of every type read whole, broken
// ones named by line, ASCII files, and data files written from other programs' values, scaled
// into 16 bits or refused.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/numbers.h"
#include "rigs/convert_support.h"

namespace tavi::interchange {
namespace {

TEST(ConvertDataFile, ReadsEveryTypeAndEveryBlock) {
  struct Case {
    const char* name;
    DataFileType type;
    int blocks, points;
  } cases[] = {{"PLAIN.FLS", DataFileType::kPlain, 1, 5},
               {"GMARK.FLS", DataFileType::kGMarker, 2, 3},
               {"GFIELD.FLS", DataFileType::kGMarkerAndField, 3, 3},
               {"IMAGE3.FLS", DataFileType::kImage, 4, 2},
               {"LONGER.FLS", DataFileType::kGMarker, 2, 12},
               {"LFONLY.FLS", DataFileType::kPlain, 1, 5}};
  for (const Case& c : cases) {
    const Spectra s = dataFixture(c.name);
    EXPECT_EQ(s.type, c.type) << c.name;
    EXPECT_EQ(s.blocks(), c.blocks) << c.name;
    EXPECT_EQ(s.points, c.points) << c.name;
  }
  Spectra s = dataFixture("GFIELD.FLS");
  const std::vector<double> marker = blockValues(s, 1);
  ASSERT_TRUE(keepBlock(s, 1));
  EXPECT_EQ(s.type, DataFileType::kPlain);
  EXPECT_EQ(s.values, marker);
  EXPECT_FALSE(keepBlock(s, 1));
}

TEST(ConvertDataFile, BrokenFilesAreNamedByLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"TRUNC.FLS", "TRUNC.FLS: the file ends early, after line 7"},
      {"WORD.FLS", "WORD.FLS: line 7: \"twelve\" is not a number"},
      {"BIG.FLS", "BIG.FLS: line 9: \"40000\" does not fit"},
  };
  for (const auto& [name, message] : cases) {
    Spectra s;
    std::string error;
    EXPECT_FALSE(readDataFileText(name, fixtureBytes(name), s, error)) << name;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
  // A size the rest of the file cannot hold is refused before room is made for it.
  Spectra s;
  std::string error;
  EXPECT_FALSE(readDataFileText("HUGE.FLS", "IMG\r\n 32767 \r\n 32767 \r\n", s, error));
  EXPECT_NE(error.find("HUGE.FLS: the file ends early, after line 3"), std::string::npos) << error;
}

TEST(ConvertDataFile, AsciiFile) {
  Spectra s;
  std::string error;
  ASSERT_TRUE(readAsciiFileText("A.ASC", " 5 \r\n-5 \r\n 32767 \r\n", s, error)) << error;
  EXPECT_EQ(s.values, (std::vector<double>{5, -5, 32767}));
  EXPECT_FALSE(s.hasFieldAxis());
  EXPECT_FALSE(readAsciiFileText("A.ASC", " 5 \r\n-5 \r\n 32768 \r\n", s, error));
  EXPECT_NE(error.find("A.ASC: line 3: \"32768\" does not fit"), std::string::npos) << error;
  EXPECT_FALSE(readAsciiFileText("A.ASC", "", s, error));
  EXPECT_EQ(error, "A.ASC: holds no values");
}

// Values that are no 16-bit samples: refused unless scaling is asked for; scaled, the largest
// magnitude becomes 32767 and the comment tells the factor, as the system prints numbers.
TEST(ConvertDataFile, ScalesIntoSixteenBitsOnlyWhenAsked) {
  const Spectra s = bes3tFixture("WIDE");  // 0.5, -1.25, 100000
  std::string text, error;
  std::vector<std::string> notes;
  EXPECT_FALSE(dataFileText("W.FLS", s, {}, text, error, notes));
  EXPECT_NE(error.find("WIDE.DSC: the value 0.5 (point 0 of block 0) is not a 16-bit sample"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("--scale"), std::string::npos);

  ASSERT_TRUE(dataFileText("W.FLS", s, DataFileWriting{true}, text, error, notes)) << error;
  Spectra back;
  ASSERT_TRUE(readDataFileText("W.FLS", text, back, error)) << error;
  const std::string comment = back.header.comment.trimmed();
  EXPECT_EQ(comment, "Transient (values x 3.051851)");
  const double factor = 3.051851;
  EXPECT_EQ(back.values, (std::vector<double>{0, 0, 32767}));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.values[i] * factor, s.values[i], factor / 2) << i;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("times 3.051851"), std::string::npos) << notes[0];

  // Negative extremes, and a long title cut to leave the note whole.
  Spectra t = s;
  t.values = {-65536, 1, 65535.5};
  t.header.comment = std::string(80, 'T');
  ASSERT_TRUE(dataFileText("W.FLS", t, DataFileWriting{true}, text, error, notes)) << error;
  ASSERT_TRUE(readDataFileText("W.FLS", text, back, error)) << error;
  EXPECT_EQ(back.values, (std::vector<double>{-32767, 0, 32767}));
  const std::string note = scaleNote(2.000061f);
  EXPECT_EQ(note, " (values x 2.000061)");
  EXPECT_EQ(back.header.comment.text(), std::string(80 - note.size(), 'T') + note);

  // A factor the comment's single precision cannot hold.
  t.values = {1e303, 1};
  setPoints(t, 2);
  EXPECT_FALSE(dataFileText("W.FLS", t, DataFileWriting{true}, text, error, notes));
  EXPECT_NE(error.find("need a scale factor beyond the comment's single precision"),
            std::string::npos)
      << error;
}

TEST(ConvertDataFile, RefusesWhatNoWorkspaceHolds) {
  Spectra s = bes3tFixture("S_BIG");
  std::string text, error;
  std::vector<std::string> notes;
  // 2 x 20000 values: more than the workstation's memory.
  s.values.assign(40000, 1);
  setPoints(s, 20000);
  s.type = DataFileType::kImage;
  EXPECT_FALSE(dataFileText("X.FLS", s, {}, text, error, notes));
  EXPECT_NE(error.find("X.FLS: 2 blocks of 20000 points: a data file holds at most 32768 values"),
            std::string::npos)
      << error;
  s.values.assign(40000, 1);
  setPoints(s, 40000);
  EXPECT_FALSE(dataFileText("X.FLS", s, {}, text, error, notes));
  EXPECT_NE(error.find("40000 points: an array holds at most 32768"), std::string::npos) << error;
  s.values.assign(32768, -32768);
  setPoints(s, 32768);
  ASSERT_TRUE(dataFileText("X.FLS", s, {}, text, error, notes)) << error;
  Spectra back;
  ASSERT_TRUE(readDataFileText("X.FLS", text, back, error)) << error;
  EXPECT_EQ(back.header.lastPoint, 32767);
  EXPECT_EQ(back.values, s.values);
}

}  // namespace
}  // namespace tavi::interchange
