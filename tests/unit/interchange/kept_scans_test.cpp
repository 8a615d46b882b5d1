// The kept-scans reader of tavi-convert on small files written by hand from the file's layout.
#include "interchange/kept_scans.h"
#include "interchange/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavi::interchange {
namespace {

// Three scans of four points; scan 1 is spoiled. The description as the program writes it.
std::string keptFile(const std::string& rows, const std::string& version = "1") {
  return "# TAVI kept scans," + version +
         "\r\n# run start,2026-12-23 10:00:00.000\r\n# array,5\r\n"
         "# scan mode,Varian external scan\r\n# values,referred to the scan's first point\r\n"
         "# points,4\r\n# scans,3\r\n# user,Ada\r\n# field center (G),3400\r\n"
         "# field sweep (G),100\r\n# receiver gain,20000\r\n# scan time,1\r\n"
         "# modulation amplitude,1.25\r\n# receiver phase,90\r\n# frequency (GHz),9.5\r\n"
         "# power (mW),2\r\n# cavity,TE102\r\n# comment,\"Cu, standard\"\r\n"
         "scan,start,0,1,2,3\r\n" +
         rows;
}
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

const std::string kRows =
    "0,2026-12-23 10:00:00.000,0,10,13,-3\r\n"
    "1,2026-12-23 10:00:01.500,0,9000,9000,9000\r\n"
    "2,2026-12-23 10:00:03.000,0,11,14,-4\r\n";

TEST(KeptScansFile, ChosenScansAveragedHalvesToEven) {
  struct Case {
    const char* scans;  // nullptr: every scan
    std::vector<double> values;
    const char* time;  // the first chosen scan's start
  };
  const Case cases[] = {
      {"0,2", {0, 10, 14, -4}, "10:00:00"},  // 10.5 -> 10, 13.5 -> 14, -3.5 -> -4
      {"0-0,2-5", {0, 10, 14, -4}, "10:00:00"},
      {"2", {0, 11, 14, -4}, "10:00:03"},
      {nullptr, {0, 3007, 3009, 2998}, "10:00:00"},  // 9021/3, 9027/3, 8993/3 = 2997.67 -> 2998
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scans ? c.scans : "all");
    ScanSelection chosen;
    if (c.scans) {
      ASSERT_TRUE(parseScanSelection(c.scans, chosen));
    }
    Spectra s;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(readKeptScansText("RUN.scans.csv", keptFile(kRows), chosen, s, error, notes))
        << error;
    EXPECT_EQ(s.values, c.values);
    EXPECT_EQ(s.points, 4);
    EXPECT_EQ(s.header.lastPoint, 3);
    EXPECT_EQ(s.header.fieldCenter, 3400.0f);
    EXPECT_EQ(s.header.frequency, 9.5f);
    EXPECT_EQ(s.header.comment.trimmed(), "Cu, standard");
    EXPECT_EQ(s.header.date.trimmed(), "12-23-2026");
    EXPECT_EQ(s.header.time.trimmed(), c.time);
  }
}

TEST(KeptScansFile, SelectionsAndRefusals) {
  ScanSelection s;
  for (const char* bad : {"", "-1", "3-2", "a", "1,,2", "1-", "0-9,x"})
    EXPECT_FALSE(parseScanSelection(bad, s)) << bad;
  ASSERT_TRUE(parseScanSelection("0-9,12-31", s));
  EXPECT_TRUE(s.holds(9));
  EXPECT_FALSE(s.holds(10));
  EXPECT_TRUE(s.holds(31));

  struct Refusal {
    std::string text;
    const char* scans;
    const char* says;
  };
  const Refusal refusals[] = {
      {"scan,start,0\r\n0,x,1\r\n", nullptr, "no \"# TAVI kept scans\" line"},
      {keptFile(kRows, "2"), nullptr, "version 2"},
      {keptFile("0,2026-12-23 10:00:00.000,0,1,2\r\n"), nullptr, "line 20: 5 fields"},
      {keptFile("0,2026-12-23 10:00:00.000,0,1,x,3\r\n"), nullptr, "line 20: point 2"},
      {keptFile(kRows), "7-9", "no scan of the file is among the chosen ones"},
      // Parameters a header cannot hold: beyond single precision, or not a number at all.
      {replaced(keptFile(kRows), "9.5", "1e39"), nullptr, "\"# frequency (GHz)\" is 1e39"},
      {replaced(keptFile(kRows), "3400", "-4e38"), nullptr, "\"# field center (G)\" is -4e38"},
      {replaced(keptFile(kRows), "1.25", "1.25 G"), nullptr, "\"# modulation amplitude\" is 1.25 G"},
      {replaced(keptFile(kRows), "20000", "inf"), nullptr, "\"# receiver gain\" is inf"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.says);
    ScanSelection chosen;
    if (r.scans) {
      ASSERT_TRUE(parseScanSelection(r.scans, chosen));
    }
    Spectra out;
    std::string error;
    std::vector<std::string> notes;
    EXPECT_FALSE(readKeptScansText("RUN.scans.csv", r.text, chosen, out, error, notes));
    EXPECT_NE(error.find("RUN.scans.csv: "), std::string::npos) << error;
    EXPECT_NE(error.find(r.says), std::string::npos) << error;
  }
}

TEST(KeptScansFile, AnUnfinishedLastRowIsLeftOut) {
  // A power failure in the middle of the last append leaves a row without its line end.
  Spectra s;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(readKeptScansText("RUN.scans.csv", keptFile(kRows + "3,2026-12-23 10:00:04.500,0,5"),
                                ScanSelection{}, s, error, notes))
      << error;
  EXPECT_EQ(s.values, (std::vector<double>{0, 3007, 3009, 2998}));
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes.front().find("unfinished last row"), std::string::npos);
}

}  // namespace
}  // namespace tavi::interchange

namespace tavi::interchange {
namespace {

// The reader is a stream: any cut into pieces gives what the whole text gives, a record split
// inside a quoted field (with a line end in it) or between CR and LF included; a byte-order
// mark is no part of the text; the chosen indices missing are counted, not run through.
TEST(KeptScansFile, PiecesOfAnySizeGiveTheWhole) {
  const std::string text =
      replaced(keptFile(kRows), "\"Cu, standard\"", "\"Cu,\r\n standard\"");
  Spectra whole;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(readKeptScansText("RUN.scans.csv", text, ScanSelection{}, whole, error, notes))
      << error;
  for (size_t size : {1, 2, 3, 7, 64, 1000}) {
    for (const std::string& t : {text, std::string(kByteOrderMark) + text}) {
      Spectra s;
      std::vector<std::string> n;
      KeptScansStream stream("RUN.scans.csv", ScanSelection{}, s, error, n);
      bool fed = true;
      for (size_t at = 0; at < t.size() && fed; at += size) fed = stream.feed(t.substr(at, size));
      ASSERT_TRUE(fed && stream.finish()) << size << ": " << error;
      EXPECT_EQ(s.values, whole.values) << size;
      EXPECT_EQ(s.header.comment.text(), whole.header.comment.text()) << size;
      EXPECT_EQ(n, notes) << size;
    }
  }
  // A refusal names the line, counted across pieces.
  Spectra s;
  std::vector<std::string> n;
  const std::string bad = keptFile(kRows + "3,2026-12-23 10:00:04.500,0,1,x,3\r\n");
  KeptScansStream stream("RUN.scans.csv", ScanSelection{}, s, error, n);
  bool fed = true;
  for (size_t at = 0; at < bad.size() && fed; at += 5) fed = stream.feed(bad.substr(at, 5));
  EXPECT_FALSE(fed && stream.finish());
  EXPECT_EQ(error, "RUN.scans.csv: line 23: point 2 is not a scan's whole-number value");

  struct Missing {
    const char* scans;
    const char* note;  // nullptr: none
  } missing[] = {
      {"0-2147483647",
       "RUN.scans.csv: 2147483645 of the 2147483648 chosen scan indices are not in the file, "
       "which holds 3 scans (indices up to 2)"},
      {"0-4,3-6,2", "RUN.scans.csv: 4 of the 7 chosen scan indices are not in the file, which "
                    "holds 3 scans (indices up to 2)"},
      {"0-2", nullptr},
  };
  for (const Missing& m : missing) {
    ScanSelection chosen;
    ASSERT_TRUE(parseScanSelection(m.scans, chosen));
    std::vector<std::string> said;
    ASSERT_TRUE(readKeptScansText("RUN.scans.csv", keptFile(kRows), chosen, s, error, said));
    ASSERT_EQ(said.size(), m.note ? 2u : 1u) << m.scans;
    EXPECT_EQ(said[0], "RUN.scans.csv: 3 scans averaged");
    if (m.note) {
      EXPECT_EQ(said[1], m.note);
    }
  }
}

}  // namespace
}  // namespace tavi::interchange
