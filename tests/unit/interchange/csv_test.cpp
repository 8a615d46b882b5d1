// CSV files: the columns the writer gives a data file (the cursors' field and g-values), the
// quoting, the reader on hand-written files and its refusals, and round trips.
#include <gtest/gtest.h>

#include <charconv>

#include "parameters/field_axis.h"
#include "rigs/convert_support.h"

namespace tavi::interchange {
namespace {

// The rows of a CSV text without quoted fields, split at CR LF and commas; note lines are left
// out.
std::vector<std::vector<std::string>> rowsOf(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) break;
    if (text[start] == '#') {
      start = end + 2;
      continue;
    }
    std::vector<std::string> fields;
    std::string_view line(text.data() + start, end - start);
    for (size_t from = 0;;) {
      const size_t comma = line.find(',', from);
      fields.emplace_back(
          line.substr(from, comma == std::string_view::npos ? comma : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    rows.push_back(fields);
    start = end + 2;
  }
  return rows;
}

float floatOf(const std::string& text) {
  float v = 0;
  EXPECT_EQ(std::from_chars(text.data(), text.data() + text.size(), v).ptr,
            text.data() + text.size())
      << text;
  return v;
}

TEST(CsvWrite, DataFileGivesPointFieldGAndValuesExactly) {
  const Spectra s = dataFixture("PLAIN.FLS");
  std::vector<std::string> notes;
  const auto rows = rowsOf(csvText(s, notes));
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"point", "field_G", "g_value", "Copper sulphate standard"}));
  // The field and g-value columns are what the cursors read on the loaded array, to the bit.
  Workspace ws;
  initialiseWorkspace(ws, "x");
  ws.ArrayHeaders[2] = s.header;
  const int samples[] = {0, 12, -7, 32767, -32768};
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(rows[i + 1].size(), 4u);
    EXPECT_EQ(rows[i + 1][0], std::to_string(i));
    EXPECT_EQ(floatOf(rows[i + 1][1]), fieldAt(ws, 2, i));
    EXPECT_EQ(floatOf(rows[i + 1][2]), gValueAt(ws, 2, i));
    EXPECT_EQ(rows[i + 1][3], std::to_string(samples[i]));
  }
  EXPECT_EQ(rows[3][1], "3400");

  // Every block a column, named by its part.
  EXPECT_EQ(rowsOf(csvText(dataFixture("GFIELD.FLS"), notes))[0],
            (std::vector<std::string>{"point", "field_G", "g_value", "Three channels", "g marker",
                                      "field marker"}));
  EXPECT_EQ(rowsOf(csvText(dataFixture("IMAGE3.FLS"), notes))[0],
            (std::vector<std::string>{"point", "field_G", "g_value", "Power series (0)",
                                      "Power series (1)", "Power series (2)", "Power series (3)"}));
}

TEST(CsvWrite, MissingAxesLeaveTheirColumnsOutAndSaySo) {
  Spectra s = dataFixture("PLAIN.FLS");
  s.source = "PLAIN.FLS";
  s.header.frequency = 0;
  std::vector<std::string> notes;
  EXPECT_EQ(rowsOf(csvText(s, notes))[1], (std::vector<std::string>{"0", "3350", "0"}));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "PLAIN.FLS: no microwave frequency in the header: no g_value column"}));
  s.header.fieldCenter = 0;
  s.header.frequency = 9.5f;
  notes.clear();
  EXPECT_EQ(rowsOf(csvText(s, notes))[0],
            (std::vector<std::string>{"point", "Copper sulphate standard"}));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("no field axis in the header (field center 0): no field_G or g_value"),
            std::string::npos);
}

TEST(CsvWrite, FieldsAreQuotedAsRfc4180Says) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain text", "plain text"},       {"Cu, 77 K", "\"Cu, 77 K\""},
      {"say \"A\"", "\"say \"\"A\"\"\""}, {"two\r\nlines", "\"two\r\nlines\""},
      {"line\nfeed", "\"line\nfeed\""},   {"", ""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(csvField(text), field) << text;
  // A comment in the PC set goes out as UTF-8.
  Spectra s = dataFixture("PLAIN.FLS");
  s.header.comment =
      "\x84"
      "pfel, 5 \xF8"
      "C";
  std::vector<std::string> notes;
  EXPECT_NE(csvText(s, notes).find(",\"äpfel, 5 °C\"\r\n"), std::string::npos);
}

TEST(CsvRead, HandWrittenFile) {
  Spectra s;
  std::string error;
  ASSERT_TRUE(readCsvText("QUOTED.CSV", fixtureBytes("csv/QUOTED.CSV"), s, error)) << error;
  EXPECT_EQ(s.type, DataFileType::kGMarker);
  ASSERT_EQ(s.points, 3);
  EXPECT_EQ(blockValues(s, 0), (std::vector<double>{12, -7, 32767}));
  EXPECT_EQ(blockValues(s, 1), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(s.header.comment.trimmed(), "Cu, \"wet\"");
  // A straight field column 3300 to 3400; the g-values, to seven digits, give 9.5 GHz.
  EXPECT_EQ(s.header.fieldCenter, 3350.0f);
  EXPECT_EQ(s.header.fieldSweep, 100.0f);
  EXPECT_EQ(s.header.frequency, 9.5f);

  // LF line ends, no point column, a stack whose names carry their numbers.
  ASSERT_TRUE(readCsvText("STACK.CSV", fixtureBytes("csv/STACK.CSV"), s, error)) << error;
  EXPECT_EQ(s.type, DataFileType::kImage);
  EXPECT_EQ(s.header.comment.trimmed(), "first");
  EXPECT_EQ(blockValues(s, 1), (std::vector<double>{1000, 2000}));
  EXPECT_EQ(s.header.fieldCenter, 3301.0f);
  EXPECT_EQ(s.header.frequency, 0.0f);

  // A quoted field may hold the separators and line ends (which a comment, in the PC set, has
  // no character for); blank lines are no rows.
  ASSERT_TRUE(readCsvText("X.CSV", "\"a,\r\nb\"\r\n\"1\"\r\n\r\n2\r\n", s, error)) << error;
  EXPECT_EQ(s.header.comment.trimmed(), "a,??b");
  EXPECT_EQ(blockValues(s, 0), (std::vector<double>{1, 2}));
}

TEST(CsvRead, RefusalsNameTheFileAndLine) {
  const std::pair<std::string, std::string> cases[] = {
      {fixtureBytes("csv/RAGGED.CSV"), "X.CSV: line 3: 2 fields, the header row has 3"},
      {"point,v\r\n0,1\r\n1,x1\r\n", "X.CSV: line 3: \"x1\" in column \"v\" is not a number"},
      {"point,v\r\n0,1\r\n1,inf\r\n", "line 3: \"inf\" in column \"v\" is not a number"},
      {"point,v\r\n0,\r\n", "line 2: \"\" in column \"v\" is not a number"},
      {"v\r\n\"1\r\n2\r\n", "X.CSV: line 2: a quoted field is not closed"},
      {"v\r\n\"1\"2\r\n", "line 2: text after a closing double quote"},
      {"point,field_G\r\n0,1\r\n", "X.CSV: line 1: no value column"},
      {"v,Point,point\r\n1,0,0\r\n", "line 1: the column \"point\" is named twice"},
      {"v\r\n", "X.CSV: no rows of values"},
      {"", "X.CSV: no header row"},
      {"field_G,v\r\n3300,1\r\n3310,1\r\n3400,1\r\n",
       "line 3: field_G 3310 is off the straight sweep"},
      {"field_G,g_value,v\r\n3300,2,1\r\n3400,1,1\r\n", "line 3: g_value 1 does not follow"},
      {"field_G,v\r\n-3e38,1\r\n3e38,1\r\n", "line 3: field_G 3e+38 is off the straight sweep"},
  };
  for (const auto& [text, message] : cases) {
    Spectra s;
    std::string error;
    EXPECT_FALSE(readCsvText("X.CSV", text, s, error)) << message;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

// Data file -> CSV -> data file: the values and the field axis come back exactly; the texts
// and the parameters that a CSV has no place for do not.
TEST(CsvRoundTrip, OwnCsvGivesBackValuesAndAxes) {
  for (const char* name : {"PLAIN.FLS", "QUOTED.FLS", "GMARK.FLS", "GFIELD.FLS", "IMAGE3.FLS"}) {
    SCOPED_TRACE(name);
    const Spectra s = dataFixture(name);
    std::vector<std::string> notes;
    Spectra back;
    std::string error;
    ASSERT_TRUE(readCsvText("X.CSV", csvText(s, notes), back, error)) << error;
    EXPECT_EQ(back.type, s.type);
    EXPECT_EQ(back.values, s.values);
    EXPECT_EQ(back.header.fieldCenter, s.header.fieldCenter);
    EXPECT_EQ(back.header.fieldSweep, s.header.fieldSweep);
    EXPECT_EQ(back.header.frequency, s.header.frequency);
    EXPECT_EQ(back.header.comment, s.header.comment);
  }
}

// Every header field comes back: the axis from the columns, the title from the first value
// column's name, the rest from the note lines, texts in the code page and numbers to the bit.
TEST(CsvRoundTrip, EveryHeaderFieldComesBack) {
  Spectra s = dataFixture("PLAIN.FLS");
  ArrayHeader& h = s.header;
  h.user = "Ren\x82 Descartes";  // e acute in the code page
  h.date = "01-02-2027";
  h.time = "11:22:33";
  h.fieldCenter = 3351.7f;
  h.fieldSweep = 123.4f;
  h.recGain = 3.2e5f;
  h.scanTime = 83.886f;
  h.modAmp = 0.35f;
  h.recPhase = 271.5f;
  h.frequency = 9.4321f;
  h.power = 0.0632f;
  h.cavity = "ER4122SHQE, #1";
  h.comment = "TEMPO 1 mM";
  std::vector<std::string> notes;
  const std::string text = csvText(s, notes);
  EXPECT_NE(text.find("# user: Ren\xC3\xA9 Descartes\r\n"), std::string::npos) << text;
  Spectra back;
  std::string error;
  ASSERT_TRUE(readCsvText("X.CSV", text, back, error)) << error;
  const ArrayHeader& b = back.header;
  EXPECT_EQ(b.user, h.user);
  EXPECT_EQ(b.date, h.date);
  EXPECT_EQ(b.time, h.time);
  EXPECT_EQ(b.fieldCenter, h.fieldCenter);
  EXPECT_EQ(b.fieldSweep, h.fieldSweep);
  EXPECT_EQ(b.recGain, h.recGain);
  EXPECT_EQ(b.scanTime, h.scanTime);
  EXPECT_EQ(b.modAmp, h.modAmp);
  EXPECT_EQ(b.recPhase, h.recPhase);
  EXPECT_EQ(b.frequency, h.frequency);
  EXPECT_EQ(b.power, h.power);
  EXPECT_EQ(b.cavity, h.cavity);
  EXPECT_EQ(b.comment, h.comment);
  EXPECT_EQ(b.lastPoint, h.lastPoint);
  // A note line that names no field, or a number that does not read, changes nothing.
  std::string odd = "# from the lab\r\n" + text;
  odd.insert(odd.find("point,"), "# power_mW: lots\r\n");
  ASSERT_TRUE(readCsvText("X.CSV", odd, back, error)) << error;
  EXPECT_EQ(back.header.power, h.power);
}

// An axis of another unit comes back as the axis, whatever blanks its name or unit carry (a
// BES3T XUNI of ' '): the column's name is the one its note line gives.
TEST(CsvRoundTrip, AnAxisWhoseUnitIsBlanksStaysTheAxis) {
  for (const char* unit : {" ", "ns ", "\t"}) {
    SCOPED_TRACE(std::string("unit '") + unit + "'");
    Spectra s;
    setPoints(s, 3);
    s.values = {8, -6, 5};
    s.imaginary = {4, 8, 1};
    s.x = {" ", unit, {10.5, 12.5, 14.5}};
    std::vector<std::string> notes;
    Spectra back;
    std::string error;
    ASSERT_TRUE(readCsvText("X.CSV", csvText(s, notes), back, error)) << error;
    EXPECT_EQ(back.values, s.values);
    EXPECT_EQ(back.imaginary, s.imaginary);
    EXPECT_EQ(back.x.values, s.x.values);
  }
}

// A spectrum whose title is its axis' column name, "ff_s" over a time axis "ff_s" (found by the
// CSV fuzzer): written with the note line naming the axis, it reads back, the title a value column.
TEST(CsvRoundTrip, ATitleThatIsTheAxisNameStaysAValueColumn) {
  Spectra s;
  std::string error;
  ASSERT_TRUE(readCsvText("X.CSV", "ff_s,ff_s\n3,0\n", s, error)) << error;
  std::vector<std::string> notes;
  Spectra back;
  ASSERT_TRUE(readCsvText("X.CSV", csvText(s, notes), back, error)) << error;
  EXPECT_EQ(back.values, (std::vector<double>{0}));
  EXPECT_EQ(back.x.values, (std::vector<double>{3}));
  EXPECT_EQ(back.header.comment.trimmed(), "ff_s");

  // Without an axis the same title would sit right after "point", where a time column is taken
  // as the axis (a g column without a frequency gives no axis; found by the CSV fuzzer too).
  Spectra g;
  ASSERT_TRUE(readCsvText("G.CSV", "g_value,ff_s\n3,0\n", g, error)) << error;
  ASSERT_FALSE(g.x.present());
  const std::string written = csvText(g, notes);
  EXPECT_NE(written.find("# no X axis column\r\npoint,ff_s\r\n"), std::string::npos) << written;
  Spectra again;
  ASSERT_TRUE(readCsvText("G.CSV", written, again, error)) << error;
  EXPECT_EQ(again.values, (std::vector<double>{0}));
  EXPECT_FALSE(again.x.present());
  // A hand-written file of the same columns still reads its time axis.
  Spectra timed;
  ASSERT_TRUE(readCsvText("T.CSV", "point,ff_s,y\n0,3,0\n", timed, error)) << error;
  EXPECT_EQ(timed.x.values, (std::vector<double>{3}));
}

}  // namespace
}  // namespace tavi::interchange

namespace tavi::interchange {
namespace {

// Hand-written files of other programs: note lines before the header row, a time axis by its
// unit, a stack's Y axis in its column names, complex pairs; and a column that only looks like
// an axis stays a value column.
TEST(CsvRead, AxesStacksAndComplexColumnsByTheirNames) {
  Spectra s;
  std::string error;
  ASSERT_TRUE(readCsvText("T.CSV", "# from a scope\r\n# 2 points\r\npoint,time_us,trace\r\n0,0,1\r\n1,0.5,2\r\n", s, error)) << error;
  EXPECT_EQ(s.x.name, "time");
  EXPECT_EQ(s.x.unit, "us");
  EXPECT_EQ(s.x.values, (std::vector<double>{0, 0.5}));
  EXPECT_EQ(blockValues(s, 0), (std::vector<double>{1, 2}));
  EXPECT_FALSE(s.hasFieldAxis());

  ASSERT_TRUE(readCsvText("Y.CSV", "field_G,Cu (T 10 K),Cu (T 20 K),Cu (T 40 K)\n3300,1,2,3\n3400,4,5,6\n", s, error)) << error;
  EXPECT_EQ(s.type, DataFileType::kImage);
  EXPECT_EQ(s.header.comment.trimmed(), "Cu");
  EXPECT_EQ(s.y.name, "T");
  EXPECT_EQ(s.y.unit, "K");
  EXPECT_EQ(s.y.values, (std::vector<double>{10, 20, 40}));

  ASSERT_TRUE(readCsvText("C.CSV", "point,a (real),a (imaginary),b (real),b (imaginary)\n0,1,2,3,4\n", s, error)) << error;
  EXPECT_EQ(s.blocks(), 2);
  EXPECT_EQ(s.values, (std::vector<double>{1, 3}));
  EXPECT_EQ(s.imaginary, (std::vector<double>{2, 4}));

  // The column a note line names is the X axis, even one named like the field column.
  ASSERT_TRUE(readCsvText("G.CSV", "# X axis column: field_g\r\npoint,field_g,v\r\n0,1,5\r\n1,2,6\r\n", s, error)) << error;
  EXPECT_FALSE(s.hasFieldAxis());
  EXPECT_EQ(s.x.unit, "g");
  EXPECT_EQ(s.x.values, (std::vector<double>{1, 2}));

  // Not an axis: a unit that is no time or frequency, a column not next to the point, pairs
  // that do not match.
  ASSERT_TRUE(readCsvText("V.CSV", "point,run_2,x_s,a (real),b (imaginary)\n0,1,2,3,4\n", s, error)) << error;
  EXPECT_FALSE(s.x.present());
  EXPECT_EQ(s.blocks(), 4);
  EXPECT_FALSE(s.isComplex());
  // A time column off the straight line is refused, naming the row.
  EXPECT_FALSE(readCsvText("B.CSV", "time_ns,v\n0,1\n1,2\n5,3\n", s, error));
  EXPECT_NE(error.find("B.CSV: line 3: time_ns 1 is off the straight axis"), std::string::npos) << error;
}

}  // namespace
}  // namespace tavi::interchange
