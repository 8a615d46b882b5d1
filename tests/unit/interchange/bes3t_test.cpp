// BES3T pairs: the reader on hand-written pairs in every number format and byte order, its
// refusals, the writer's keys and bytes, and data files through BES3T and back.
#include <gtest/gtest.h>

#include <cmath>

#include "parameters/field_axis.h"
#include "rigs/convert_support.h"

namespace tavi::interchange {
namespace {

// Flattens the eight numeric parameters into one vector, so a test can compare them in a single
// expectation. The order is center, sweep, gain, scan time, modulation, phase, frequency, power,
// and the literal lists below must follow it. The comparison is exact float equality, with no
// tolerance.
std::vector<float> parametersOf(const ArrayHeader& h) {
  return {h.fieldCenter, h.fieldSweep, h.recGain,   h.scanTime,
          h.modAmp,      h.recPhase,   h.frequency, h.power};
}

// Eight fixture pairs hold the same small spectrum, so a single set of expectations serves them
// all. The trace names the pair, for example S_LIT. A failed ASSERT leaves the whole test, so the
// pairs after it are not tried.
TEST(Bes3tRead, HandWrittenPairsInEveryNumberFormatAndByteOrder) {
  for (const char* format : {"S", "I", "F", "D"}) {
    for (const char* order : {"BIG", "LIT"}) {
      const std::string base = std::string(format) + "_" + order;
      SCOPED_TRACE(base);
      const Spectra s = bes3tFixture(base);
      ASSERT_EQ(s.points, 4);
      EXPECT_EQ(s.type, DataFileType::kPlain);
      // The values run to both ends of the signed 16-bit range, the widest that the 2-byte format
      // S can hold. They also expose a wrong byte order: 12 is 00 0C, which read the other way
      // round would be 3072.
      EXPECT_EQ(blockValues(s, 0), (std::vector<double>{12, -7, 32767, -32768}));
      EXPECT_EQ(s.singlePrecision, std::string(format) == "F");
      // The X axis (3350 G and 100 G wide) is the field axis; the parameter layer in its SI
      // units gives the rest. The device layer's "XPTS 1024" is not the descriptor's.
      EXPECT_EQ(parametersOf(s.header),
                (std::vector<float>{3400, 100, 1000, 0.2f, 1.25f, 90, 9.5f, 2}));
      EXPECT_EQ(s.header.user.trimmed(), "Ada Lovelace");
      EXPECT_EQ(s.header.date.trimmed(), "06-15-2026");
      EXPECT_EQ(s.header.time.trimmed(), "10:00:00");
      EXPECT_EQ(s.header.cavity.trimmed(), "TE102");
      EXPECT_EQ(s.header.comment.trimmed(), "Copper sulphate, 4 points");
      // An index counted from 0, so four points end at 3.
      EXPECT_EQ(s.header.lastPoint, 3);
    }
  }
}

TEST(Bes3tRead, TwoDimensionalFileIsAStack) {
  const Spectra s = bes3tFixture("STACK");
  EXPECT_EQ(s.type, DataFileType::kImage);
  ASSERT_EQ(s.blocks(), 2);
  EXPECT_EQ(blockValues(s, 0), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(blockValues(s, 1), (std::vector<double>{-1, -2, -3}));
  // 335 mT and 10 mT wide, in gauss; no MWFQ, so no frequency; a year 99 is 1999.
  EXPECT_EQ(s.header.fieldCenter, 3400.0f);
  // One millitesla is ten gauss: the axis starts at 3350 G and is 100 G wide, which puts the
  // center at 3350 + 50 = 3400.
  EXPECT_EQ(s.header.fieldSweep, 100.0f);
  EXPECT_EQ(s.header.frequency, 0.0f);
  EXPECT_EQ(s.header.power, 20.0f);
  EXPECT_EQ(s.header.date.trimmed(), "12-31-1999");
  EXPECT_EQ(s.header.comment.trimmed(), "Power series \"A\"");
}

// Line ends of every kind: LF, CR LF, a lone CR (older programs), mixed.
TEST(Bes3tRead, LineEndsOfEveryKind) {
  const std::string dsc = fixtureBytes("bes3t/D_BIG.DSC"), dta = fixtureBytes("bes3t/D_BIG.DTA");
  Spectra lf;
  std::string error;
  ASSERT_TRUE(readBes3t("D_BIG.DSC", dsc, "D_BIG.DTA", dta, lf, error)) << error;
  const auto withEnds = [&dsc](const char* end, bool alternate) {
    std::string text;
    bool other = false;
    for (char c : dsc) {
      if (c != '\n') {
        text += c;
        continue;
      }
      text += alternate && other ? "\n" : end;
      other = !other;
    }
    return text;
  };
  for (const auto& [end, alternate] :
       {std::pair{"\r", false}, std::pair{"\r\n", false}, std::pair{"\r", true}}) {
    SCOPED_TRACE(testing::PrintToString(end) + (alternate ? " and LF" : ""));
    Spectra s;
    ASSERT_TRUE(readBes3t("D_BIG.DSC", withEnds(end, alternate), "D_BIG.DTA", dta, s, error))
        << error;
    EXPECT_EQ(s.values, lf.values);
    EXPECT_EQ(parametersOf(s.header), parametersOf(lf.header));
    EXPECT_EQ(s.header.comment.trimmed(), lf.header.comment.trimmed());
    EXPECT_EQ(s.header.user.trimmed(), "Ada Lovelace");
  }
  // A refusal's line number counts a lone CR as a line end.
  Spectra s;
  EXPECT_FALSE(readBes3t("D_BIG.DSC", withEnds("\r", false).replace(dsc.find("IRFMT\tD"), 8, "IRFMT\tQ"),
                         "D_BIG.DTA", dta, s, error));
  EXPECT_NE(error.find("line 14: IRFMT Q"), std::string::npos) << error;
}

// A descriptor whose X axis is not a field must not be given a field center and sweep, yet its
// microwave frequency is still taken. The value 100000 lies beyond 16 bits, and 0.5 and -1.25 are
// exact in binary, so plain equality holds.
TEST(Bes3tRead, TimeAxisHasNoFieldAxis) {
  const Spectra s = bes3tFixture("WIDE");
  EXPECT_FALSE(s.hasFieldAxis());
  EXPECT_EQ(s.header.frequency, 9.7f);
  EXPECT_EQ(blockValues(s, 0), (std::vector<double>{0.5, -1.25, 100000}));
}

// Returns a copy with the first occurrence of from changed. A text that is not found fails the
// test at once; otherwise a mistyped key would pass the descriptor on unaltered and the case would
// test something else.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Bes3tRead, RefusesOtherLayoutsNamingTheKey) {
  const std::string dsc = fixtureBytes("bes3t/D_BIG.DSC");
  const std::string dta = fixtureBytes("bes3t/D_BIG.DTA");
  std::string nan = dta;
  nan.replace(8, 8, std::string("\x7F\xF8\0\0\0\0\0\0", 8));
  struct Case {
    std::string dsc, dta, message;
  } cases[] = {
      {replaced(dsc, "IRFMT\tD", "IRFMT\tC"), dta,
       "D_BIG.DSC: line 14: IRFMT C: the number format must be D, F, I or S"},
      {replaced(dsc, "IRFMT\tD", "IRFMT\tA"), dta, "line 14: IRFMT A:"},
      {replaced(dsc, "IRFMT\tD\n", ""), dta, "D_BIG.DSC: no IRFMT"},
      {replaced(dsc, "IKKF\tREAL", "IKKF\tCPLX,REAL"), dta, "line 7: IKKF CPLX,REAL: only one"},
      {replaced(dsc, "IKKF\tREAL", "IKKF\tCPLX"), dta,
       "D_BIG.DTA: 32 bytes, but XPTS 4 complex values of IRFMT D (8 bytes each, two a value)"},
      {replaced(dsc, "XTYP\tIDX", "XTYP\tIGD"), dta, "line 8: XTYP IGD: only a linear X axis"},
      {replaced(dsc, "XTYP\tIDX", "XTYP\tNTUP"), dta, "XTYP NTUP"},
      {replaced(dsc, "BSEQ\tBIG", "BSEQ\tMID"), dta,
       "line 6: BSEQ MID: the byte order must be BIG or LIT"},
      {replaced(dsc, "BSEQ\tBIG\n", ""), dta, "no BSEQ"},
      {replaced(dsc, "XPTS\t4", "XPTS\tfour"), dta, "line 18: XPTS four: not a number"},
      {replaced(dsc, "XPTS\t4", "XPTS\t2.5"), dta, "XPTS 2.5: not a count"},
      {replaced(dsc, "XPTS\t4\n", ""), dta, "no XPTS"},
      {replaced(dsc, "XMIN\t3350.000000\n", ""), dta, "no XMIN"},
      {replaced(dsc, "XPTS\t4", "XPTS\t4\nZPTS\t2"), dta, "ZPTS 2: 3-D data"},
      {replaced(dsc, "XPTS\t4", "XPTS\t2\nYPTS\t2"), dta, "YTYP NODATA: a stack"},
      {replaced(dsc, "MWFQ    9.5e+09", "MWFQ    9.5 GHz"), dta, "MWFQ 9.5 GHz: not a number"},
      {replaced(dsc, "MWPW    0.002", "MWPW    1e300"), dta, "MWPW 1e300: beyond"},
      // The width that overflows is named, not the first value it is added to.
      {replaced(dsc, "XWID\t100.000000", "XWID\t1e300"), dta, "XWID 1e300: beyond"},
      {replaced(dsc, "XMIN\t3350.000000", "XMIN\t-1e300"), dta, "XMIN -1e300: beyond"},
      // The values' length must be what the keys say.
      {replaced(dsc, "XPTS\t4", "XPTS\t5"), dta,
       "D_BIG.DTA: 32 bytes, but XPTS 5 values of IRFMT D (8 bytes each) in D_BIG.DSC are 40"},
      {dsc, dta.substr(0, 31), "D_BIG.DTA: 31 bytes"},
      {replaced(dsc, "IRFMT\tD", "IRFMT\tS"), dta, "XPTS 4 values of IRFMT S (2 bytes each)"},
      {dsc, nan, "D_BIG.DTA: value 1 of spectrum 0 is not a finite number"},
      // Numbers that cannot be: negative g-values, negative line areas.
      {replaced(dsc, "MWFQ    9.5e+09", "MWFQ    -9.5e+09"), dta,
       "MWFQ -9.5e+09: a negative microwave frequency"},
      {replaced(dsc, "XWID\t100.000000", "XWID\t-100"), dta, "XWID -100: a negative sweep width"},
      {replaced(replaced(dsc, "XUNI\t'G'", "XUNI\t''"), "A1SW    0.01", "A1SW    -0.01"), dta,
       "A1SW -0.01: a negative sweep width"},
  };
  for (const Case& c : cases) {
    Spectra s;
    std::string error;
    EXPECT_FALSE(readBes3t("D_BIG.DSC", c.dsc, "D_BIG.DTA", c.dta, s, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// CRC-32 (IEEE, reflected, as zlib and Python's zlib.crc32 give it) bit by bit: a second method
// beside the writer's table-driven one.
uint32_t crc32BitByBit(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A descriptor carries the size and CRC-32 of its values; the reader refuses values that are not
// those, naming both files, and reads a pair without the key (another program's) as before.
TEST(Bes3tRead, APairIsWholeOrRefused) {
  ASSERT_EQ(crc32BitByBit("123456789"), 0xCBF43926u);  // the CRC's published check value
  Spectra one = dataFixture("PLAIN.FLS"), other = one;
  for (double& v : other.values) v = -v + 1;
  Bes3tOutput a, b;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(bes3tOutput(one, Axis::kDefault, a, error, notes)) << error;
  ASSERT_TRUE(bes3tOutput(other, Axis::kDefault, b, error, notes)) << error;
  ASSERT_EQ(a.dta.size(), b.dta.size());
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", crc32BitByBit(a.dta));
  const std::string key = "\nTAVIDTA " + std::to_string(a.dta.size()) + " " + crc + "\n";
  EXPECT_NE(a.dsc.find(key), std::string::npos) << a.dsc;

  const std::string torn = "B:\\OLD.DTA is not the data B:\\OLD.DSC describes: written by another export?";
  struct Case {
    const char* what;
    std::string dsc, dta, message;  // an empty message: read
  } cases[] = {
      {"the pair as written", a.dsc, a.dta, ""},
      {"the other export's values, of the same size", a.dsc, b.dta, torn},
      {"values cut short", a.dsc, a.dta.substr(0, 32), torn},
      {"one byte changed", a.dsc, replaced(a.dta, std::string(8, '\0'), std::string(7, '\0') + "\1"),
       torn},
      {"another program's pair: no key", replaced(a.dsc, key, "\n"), b.dta, ""},
      {"a key that is no check", replaced(a.dsc, key, "\nTAVIDTA 40\n"), a.dta,
       "B:\\OLD.DSC: line 49: TAVIDTA 40: not the size and CRC-32 of the values"},
      {"a CRC that is not hexadecimal", replaced(a.dsc, crc, "0000000G"), a.dta,
       "TAVIDTA 40 0000000G: not the size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spectra s;
    error.clear();
    const bool read = readBes3t("B:\\OLD.DSC", c.dsc, "B:\\OLD.DTA", c.dta, s, error);
    EXPECT_EQ(read, c.message.empty()) << error;
    if (c.message.empty()) {
      EXPECT_EQ(s.values.size(), c.dta.size() / 8);
      EXPECT_EQ(bigEndianDoubles(c.dta), s.values);
    } else {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
}

// A stack's Y table, renamed after the pair, is checked the same way.
TEST(Bes3tRead, AYTableIsTheOneWrittenWithThePairOrRefused) {
  Spectra stack = dataFixture("IMAGE3.FLS");
  stack.y.values = {1, 2, 4, 8};
  stack.y.name = "Power";
  Bes3tOutput out;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(bes3tOutput(stack, Axis::kDefault, out, error, notes)) << error;
  ASSERT_EQ(out.ygf.size(), 32u);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", crc32BitByBit(out.ygf));
  EXPECT_NE(out.dsc.find("\nTAVIYGF 32 " + std::string(crc) + "\n"), std::string::npos) << out.dsc;
  std::string other = out.ygf;
  other[7] ^= 1;  // the last bit of the first value
  struct Case {
    const char* what;
    std::string ygf, message;
  } cases[] = {
      {"the table as written", out.ygf, ""},
      {"another export's table", other,
       "X.YGF is not the data X.DSC describes: written by another export?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bes3tTable table{"X.YGF", c.ygf};
    Spectra s;
    error.clear();
    EXPECT_EQ(readBes3t("X.DSC", out.dsc, "X.DTA", out.dta, s, error, &table), c.message.empty());
    EXPECT_EQ(error, c.message);
    if (c.message.empty()) {
      EXPECT_EQ(s.y.values, stack.y.values);
    }
  }
}

TEST(Bes3tWrite, DescriptorKeysAndBigEndianValues) {
  const Spectra s = dataFixture("PLAIN.FLS");
  Bes3tOutput out;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(bes3tOutput(s, Axis::kDefault, out, error, notes)) << error;
  EXPECT_TRUE(notes.empty());
  // The line feeds at both ends make the match cover a whole line, so XPTS 5 cannot be met by XPTS
  // 50. The numbers are derived from the header: XMIN is 3400 - 100 / 2 = 3350, SPTP is the scan
  // time 200 over 5 points = 40, and B0MA is 1.25 G in tesla. Descriptor keys end in a tab, while
  // the parameter keys here are padded with blanks to eight characters.
  for (const char* line : {"\nDSRC\tEXP\n",
                           "\nBSEQ\tBIG\n",
                           "\nIKKF\tREAL\n",
                           "\nXTYP\tIDX\n",
                           "\nYTYP\tNODATA\n",
                           "\nIRFMT\tD\n",
                           "\nXPTS\t5\n",
                           "\nXMIN\t3350\n",
                           "\nXWID\t100\n",
                           "\nTITL\t'Copper sulphate standard'\n",
                           "\nXNAM\t'Field'\n",
                           "\nXUNI\t'G'\n",
                           "\n#SPL\t1.2 * STANDARD PARAMETER LAYER\n",
                           "\nOPER    Ada Lovelace\n",
                           "\nDATE    06/15/26\n",
                           "\nTIME    10:00:00\n",
                           "\nEXPT    CW\n",
                           "\nA1CT    0.34\n",
                           "\nA1SW    0.01\n",
                           "\nMWFQ    9.5e+09\n",
                           "\nMWPW    0.002\n",
                           "\nSPTP    40\n",
                           "\nB0MA    0.000125\n",
                           "\nRCPH    90\n",
                           "\nRESO    TE102\n"})
    EXPECT_NE(out.dsc.find(line), std::string::npos) << line;
  // A single spectrum has no second axis: YTYP says NODATA and the count is left out altogether.
  EXPECT_EQ(out.dsc.find("YPTS"), std::string::npos);
  // The gain of 20000 in decibels.
  EXPECT_NE(out.dsc.find("\nRCAG    86.0205999132796"), std::string::npos);
  // 0, 12, -7, 32767, -32768 as 64-bit floats, most significant byte first.
  EXPECT_EQ(out.dta, std::string("\0\0\0\0\0\0\0\0"
                                 "\x40\x28\0\0\0\0\0\0"
                                 "\xC0\x1C\0\0\0\0\0\0"
                                 "\x40\xDF\xFF\xC0\0\0\0\0"
                                 "\xC0\xE0\0\0\0\0\0\0",
                                 40));
  // A linear axis is fully described by XMIN and XWID, so no table of X values is produced.
  EXPECT_TRUE(out.xgf.empty());

  // Four spectra of two points. The Y axis numbers them 0 to 3, so its width is 3, one less than
  // the count.
  ASSERT_TRUE(bes3tOutput(dataFixture("IMAGE3.FLS"), Axis::kDefault, out, error, notes));
  for (const char* line :
       {"\nYTYP\tIDX\n", "\nYPTS\t4\n", "\nYMIN\t0\n", "\nYWID\t3\n", "\nXPTS\t2\n"})
    EXPECT_NE(out.dsc.find(line), std::string::npos) << line;
  // The same output object is used again, so the size also shows that the 40 bytes of the first
  // call were replaced and not added to.
  EXPECT_EQ(out.dta.size(), 4u * 2u * 8u);

  // SI values are the header's decimals shifted: 9.52 GHz is not the float's 9520000457.76 Hz.
  // A blank cavity, or the data-file writer's "?" for one, is no resonator.
  struct Case {
    // Frequency is in GHz and power in mW as the header holds them; mwfq and mwpw are the texts
    // expected in Hz and W. The decimal point moves nine places up for the one and three down for
    // the other: 200.5 becomes 0.2005.
    float frequency, power;
    const char* cavity;
    const char* mwfq;
    const char* mwpw;
  };
  // The notation varies with the number: 9.52e+09 is shorter than 9520000000, but 9487655000 is
  // shorter than 9.487655e+09.
  const Case cases[] = {{9.52f, 0.2f, "?", "9.52e+09", "2e-04"},
                        {34.0012f, 200.5f, "", "34001200000", "0.2005"},
                        {9.487655f, 1e-5f, "?   ", "9487655000", "1e-08"}};
  for (const Case& c : cases) {
    Spectra t = dataFixture("PLAIN.FLS");
    t.header.frequency = c.frequency;
    t.header.power = c.power;
    t.header.cavity = c.cavity;
    ASSERT_TRUE(bes3tOutput(t, Axis::kDefault, out, error, notes));
    EXPECT_NE(out.dsc.find(std::string("\nMWFQ    ") + c.mwfq + "\n"), std::string::npos) << out.dsc;
    EXPECT_NE(out.dsc.find(std::string("\nMWPW    ") + c.mwpw + "\n"), std::string::npos) << out.dsc;
    EXPECT_EQ(out.dsc.find("RESO"), std::string::npos) << c.cavity;
    Spectra back;
    // Reading back must give the identical float, so the shifted decimals have to survive the
    // conversion in both directions.
    ASSERT_TRUE(readBes3t("X.DSC", out.dsc, "X.DTA", out.dta, back, error)) << error;
    EXPECT_EQ(back.header.frequency, c.frequency);
    EXPECT_EQ(back.header.power, c.power);
  }
}

// At the end of a descriptor line a backslash can mean that the line continues. Taken that way,
// the operator's line would swallow the DATE line after it, which is why the date is checked along
// with the two texts.
TEST(Bes3tWrite, TextsEndingInABackslashStayOnTheirLine) {
  Spectra s = dataFixture("PLAIN.FLS");
  s.header.user = "DOMAIN\\";
  s.header.cavity = "C:\\";
  Bes3tOutput out;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(bes3tOutput(s, Axis::kDefault, out, error, notes));
  Spectra back;
  ASSERT_TRUE(readBes3t("X.DSC", out.dsc, "X.DTA", out.dta, back, error)) << error;
  EXPECT_EQ(back.header.user.trimmed(), "DOMAIN\\");
  EXPECT_EQ(back.header.date.trimmed(), "06-15-2026");
  EXPECT_EQ(back.header.cavity.trimmed(), "C:\\");
}

TEST(Bes3tWrite, IndexAndGAxes) {
  Spectra s = dataFixture("PLAIN.FLS");
  Bes3tOutput out;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(bes3tOutput(s, Axis::kIndex, out, error, notes));
  // Five points numbered from 0 end at 4, so the width is 4.
  for (const char* line : {"\nXMIN\t0\n", "\nXWID\t4\n", "\nXNAM\t'Point'\n", "\nXUNI\t''\n"})
    EXPECT_NE(out.dsc.find(line), std::string::npos) << line;

  // The g axis is a table of the cursors' g-values.
  ASSERT_TRUE(bes3tOutput(s, Axis::kG, out, error, notes));
  for (const char* line : {"\nXTYP\tIGD\n", "\nXFMT\tD\n", "\nXNAM\t'g-value'\n"})
    EXPECT_NE(out.dsc.find(line), std::string::npos) << line;
  // gValueAt works on an array of a workspace, so the header is put in array 0 to get the cursors'
  // own values. The table must equal them exactly, one big-endian double to a point.
  Workspace ws;
  initialiseWorkspace(ws, "x");
  ws.ArrayHeaders[0] = s.header;
  const std::vector<double> g = bigEndianDoubles(out.xgf);
  ASSERT_EQ(g.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g[i], gValueAt(ws, 0, i)) << i;
  // This reader takes only a linear X axis, and says so.
  Spectra back;
  EXPECT_FALSE(readBes3t("G.DSC", out.dsc, "G.DTA", out.dta, back, error));
  EXPECT_NE(error.find("XTYP IGD"), std::string::npos) << error;

  // Without a frequency there is no g axis, without a field center no field axis either.
  s.header.frequency = 0;
  // The header is stripped step by step and the changes add up. An axis asked for by name is
  // refused when the header cannot supply it, whereas the default axis falls back to the point
  // number and leaves a note.
  EXPECT_FALSE(bes3tOutput(s, Axis::kG, out, error, notes));
  EXPECT_NE(error.find("no microwave frequency"), std::string::npos) << error;
  s.header.fieldCenter = 0;
  EXPECT_FALSE(bes3tOutput(s, Axis::kField, out, error, notes));
  EXPECT_NE(error.find("no field axis"), std::string::npos) << error;
  ASSERT_TRUE(bes3tOutput(s, Axis::kDefault, out, error, notes));
  EXPECT_NE(out.dsc.find("\nXNAM\t'Point'\n"), std::string::npos);
  // The list is never cleared in this test, so a count of one also shows that the earlier calls,
  // refused ones included, added no note.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("the X axis is the point"), std::string::npos);
}

// Data file -> BES3T -> data file: every value, parameter and text comes back; a file as the
// system writes it comes back byte for byte, whichever X axis carried it.
TEST(Bes3tRoundTrip, DataFilesComeBack) {
  struct Case {
    const char* name;
    bool sameBytes;  // written as the system writes (EXPNEG has "2E+02")
  } cases[] = {{"PLAIN.FLS", true},   {"QUOTED.FLS", true}, {"IMAGE3.FLS", true},
               {"EXPNEG.FLS", false}, {"GMARK.FLS", true},  {"GFIELD.FLS", true}};
  for (const Case& c : cases) {
    for (Axis axis : {Axis::kField, Axis::kIndex}) {
      SCOPED_TRACE(std::string(c.name) + (axis == Axis::kField ? " field" : " index"));
      Spectra s = dataFixture(c.name);
      Bes3tOutput out;
      std::string error;
      std::vector<std::string> notes;
      // A negative sweep (EXPNEG's header has one) is not written, since no reader takes it;
      // the same header with the sweep up comes back.
      if (s.header.fieldSweep < 0) {
        EXPECT_FALSE(bes3tOutput(s, axis, out, error, notes));
        EXPECT_EQ(error, std::string(c.name) + ": the header's field sweep (-0.0025 G) is negative: "
                                               "no BES3T pair holds that");
        s.header.fieldSweep = -s.header.fieldSweep;
      }
      ASSERT_TRUE(bes3tOutput(s, axis, out, error, notes)) << error;
      Spectra back;
      ASSERT_TRUE(readBes3t("X.DSC", out.dsc, "X.DTA", out.dta, back, error)) << error;
      EXPECT_EQ(back.values, s.values);
      EXPECT_EQ(back.type, s.type);  // FLG and FGG too, by the key other readers ignore
      EXPECT_EQ(parametersOf(back.header), parametersOf(s.header));
      EXPECT_EQ(back.header.user.text(), s.header.user.text());
      EXPECT_EQ(back.header.date.text(), s.header.date.text());
      EXPECT_EQ(back.header.time.text(), s.header.time.text());
      EXPECT_EQ(back.header.cavity.text(), s.header.cavity.text());
      EXPECT_EQ(back.header.comment.text(), s.header.comment.text());
      std::string text;
      ASSERT_TRUE(dataFileText("X.FLS", back, {}, text, error, notes)) << error;
      if (c.sameBytes) {
        EXPECT_EQ(text, fixtureBytes(c.name));
      }
    }
  }
}

}  // namespace
}  // namespace tavi::interchange
